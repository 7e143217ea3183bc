// The desktop's word on whether the network is available, which a web view
// uses to try a failed page again at once when it comes back.
#pragma once

#import <Foundation/Foundation.h>

// Tells its handler on the main thread whether the network is available:
// once soon after it is made, then at each change, until it goes. The
// path monitor of the Network framework from macOS 10.14 on; the
// reachability of SystemConfiguration on 10.13, which has no path monitor.
@interface KestrovaNetworkWatch : NSObject
- (instancetype)initWithHandler:(void (^)(BOOL available))changed;
@end
