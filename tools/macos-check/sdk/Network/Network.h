// Stand-in for <Network/Network.h>, which exists only in Apple's SDK: the
// path monitor of the Network framework's C API, as far as the macOS
// backend uses it, declared from Apple's Network reference. As on a Mac with
// ARC, its objects are Objective-C objects that ARC retains and releases.
// Every declaration carries the macOS version that introduced it (10.14), so
// the check's macOS pass rejects a use without an @available check.
#pragma once

#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>

@protocol OS_nw_object <NSObject>
@end
@protocol OS_nw_path <OS_nw_object>
@end
@protocol OS_nw_path_monitor <OS_nw_object>
@end
typedef NSObject<OS_nw_path>* nw_path_t;
typedef NSObject<OS_nw_path_monitor>* nw_path_monitor_t;

typedef enum {
  nw_path_status_invalid = 0,
  nw_path_status_satisfied = 1,
  nw_path_status_unsatisfied = 2,
  nw_path_status_satisfiable = 3,
} nw_path_status_t API_AVAILABLE(macos(10.14));

typedef void (^nw_path_monitor_update_handler_t)(nw_path_t path);

extern "C" {

nw_path_monitor_t nw_path_monitor_create(void) API_AVAILABLE(macos(10.14));
void nw_path_monitor_set_update_handler(nw_path_monitor_t monitor, nw_path_monitor_update_handler_t update_handler)
    API_AVAILABLE(macos(10.14));
void nw_path_monitor_set_queue(nw_path_monitor_t monitor, dispatch_queue_t queue) API_AVAILABLE(macos(10.14));
void nw_path_monitor_start(nw_path_monitor_t monitor) API_AVAILABLE(macos(10.14));
void nw_path_monitor_cancel(nw_path_monitor_t monitor) API_AVAILABLE(macos(10.14));
nw_path_status_t nw_path_get_status(nw_path_t path) API_AVAILABLE(macos(10.14));

}
