// Stand-in for <dispatch/dispatch.h> (libdispatch), which Debian does not
// package: the part of Grand Central Dispatch the macOS backend uses, as
// Apple's Dispatch reference declares it. As on a Mac with ARC, dispatch
// objects are Objective-C objects that ARC retains and releases, and
// Foundation includes this header.
#pragma once

#include <stdint.h>

@class NSObject;
@protocol NSObject;

@protocol OS_dispatch_object <NSObject>
@end
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
@protocol OS_dispatch_source <OS_dispatch_object>
@end
typedef NSObject<OS_dispatch_object>* dispatch_object_t;
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
typedef NSObject<OS_dispatch_source>* dispatch_source_t;
typedef const struct dispatch_source_type_s* dispatch_source_type_t;
typedef void (^dispatch_block_t)(void);

extern "C" {

dispatch_queue_t dispatch_get_main_queue(void) __attribute__((availability(macos, introduced = 10.6)));
// Apple's SDK returns dispatch_queue_global_t, a kind of dispatch_queue_t.
dispatch_queue_t dispatch_get_global_queue(intptr_t identifier, uintptr_t flags)
    __attribute__((availability(macos, introduced = 10.6)));
#define DISPATCH_QUEUE_PRIORITY_DEFAULT 0
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block)
    __attribute__((availability(macos, introduced = 10.6)));

extern const struct dispatch_source_type_s _dispatch_source_type_signal;
#define DISPATCH_SOURCE_TYPE_SIGNAL (&_dispatch_source_type_signal)

dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle, uintptr_t mask,
                                         dispatch_queue_t queue)
    __attribute__((availability(macos, introduced = 10.6)));
void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t handler)
    __attribute__((availability(macos, introduced = 10.6)));
void dispatch_source_cancel(dispatch_source_t source) __attribute__((availability(macos, introduced = 10.6)));
void dispatch_resume(dispatch_object_t object) __attribute__((availability(macos, introduced = 10.6)));

}
