#import "shell/mac/network_watch.h"

#import <Network/Network.h>
#import <SystemConfiguration/SystemConfiguration.h>
#include <dispatch/dispatch.h>
#include <netdb.h>
#include <sys/socket.h>

@interface KestrovaNetworkWatch ()
- (void)tell:(BOOL)available;
@end

namespace {

// Reachable without a connection to be set up first.
BOOL reachable(SCNetworkReachabilityFlags flags) {
  return (flags & kSCNetworkReachabilityFlagsReachable) != 0 &&
         (flags & kSCNetworkReachabilityFlagsConnectionRequired) == 0;
}

void reachability_changed(SCNetworkReachabilityRef, SCNetworkReachabilityFlags flags, void* watch) {
  [(__bridge KestrovaNetworkWatch*)watch tell:reachable(flags)];
}

}  // namespace

@implementation KestrovaNetworkWatch {
  void (^changed_)(BOOL);
  id path_monitor_;  // nw_path_monitor_t, from 10.14 on
  SCNetworkReachabilityRef reachability_;
}

- (instancetype)initWithHandler:(void (^)(BOOL available))changed {
  if (!(self = [super init])) return nil;
  changed_ = changed;
  if (@available(macOS 10.14, *)) {
    nw_path_monitor_t monitor = nw_path_monitor_create();
    __weak KestrovaNetworkWatch* weak_self = self;
    nw_path_monitor_set_update_handler(monitor, ^(nw_path_t path) {
      [weak_self tell:nw_path_get_status(path) == nw_path_status_satisfied];
    });
    nw_path_monitor_set_queue(monitor, dispatch_get_main_queue());
    nw_path_monitor_start(monitor);
    path_monitor_ = monitor;
    return self;
  }
  // The route to any address: whether the computer is on a network at all.
  // From getaddrinfo, which fills in the length a BSD sockaddr carries.
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* any = nullptr;
  if (getaddrinfo("0.0.0.0", nullptr, &hints, &any) != 0) return self;
  reachability_ = SCNetworkReachabilityCreateWithAddress(kCFAllocatorDefault, any->ai_addr);
  freeaddrinfo(any);
  if (reachability_ == nullptr) return self;
  // Unscheduled before this goes, so the callback never sees it gone.
  SCNetworkReachabilityContext context = {0, (__bridge void*)self, nullptr, nullptr, nullptr};
  SCNetworkReachabilitySetCallback(reachability_, reachability_changed, &context);
  SCNetworkReachabilitySetDispatchQueue(reachability_, dispatch_get_main_queue());
  SCNetworkReachabilityFlags flags = 0;
  if (SCNetworkReachabilityGetFlags(reachability_, &flags)) {
    dispatch_async(dispatch_get_main_queue(), ^{
      [self tell:reachable(flags)];
    });
  }
  return self;
}

- (void)tell:(BOOL)available {
  changed_(available);
}

- (void)dealloc {
  if (@available(macOS 10.14, *)) {
    nw_path_monitor_t monitor = path_monitor_;
    if (monitor != nil) nw_path_monitor_cancel(monitor);
  }
  if (reachability_ != nullptr) {
    SCNetworkReachabilitySetDispatchQueue(reachability_, nullptr);
    SCNetworkReachabilitySetCallback(reachability_, nullptr, nullptr);
    CFRelease(reachability_);
  }
}

@end
