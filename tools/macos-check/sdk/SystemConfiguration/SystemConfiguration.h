// Stand-in for <SystemConfiguration/SystemConfiguration.h>, which exists
// only in Apple's SDK: network reachability, as far as the macOS backend
// uses it on macOS 10.13, declared from Apple's SystemConfiguration
// reference, with the few CoreFoundation names it needs (Debian has no
// CoreFoundation header). Apple deprecated these functions in macOS 14.4;
// the versions below say so, and a build for 10.13 is not warned.
#pragma once

#include <dispatch/dispatch.h>
#include <stdint.h>
#include <sys/socket.h>

extern "C" {

// CoreFoundation's.
typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef long CFIndex;
typedef unsigned char Boolean;
extern const CFAllocatorRef kCFAllocatorDefault;
void CFRelease(CFTypeRef cf);

typedef const struct __SCNetworkReachability* SCNetworkReachabilityRef;

typedef struct {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
} SCNetworkReachabilityContext;

typedef uint32_t SCNetworkReachabilityFlags;
enum : uint32_t {
  kSCNetworkReachabilityFlagsTransientConnection = 1 << 0,
  kSCNetworkReachabilityFlagsReachable = 1 << 1,
  kSCNetworkReachabilityFlagsConnectionRequired = 1 << 2,
  kSCNetworkReachabilityFlagsConnectionOnTraffic = 1 << 3,
  kSCNetworkReachabilityFlagsInterventionRequired = 1 << 4,
  kSCNetworkReachabilityFlagsConnectionOnDemand = 1 << 5,
  kSCNetworkReachabilityFlagsIsLocalAddress = 1 << 16,
  kSCNetworkReachabilityFlagsIsDirect = 1 << 17,
};

typedef void (*SCNetworkReachabilityCallBack)(SCNetworkReachabilityRef target, SCNetworkReachabilityFlags flags,
                                              void* info);

#define KESTROVA_SC_REACHABILITY(since) __attribute__((availability(macos, introduced = since, deprecated = 14.4)))

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(CFAllocatorRef allocator,
                                                                const struct sockaddr* address)
    KESTROVA_SC_REACHABILITY(10.3);
Boolean SCNetworkReachabilityGetFlags(SCNetworkReachabilityRef target, SCNetworkReachabilityFlags* flags)
    KESTROVA_SC_REACHABILITY(10.3);
Boolean SCNetworkReachabilitySetCallback(SCNetworkReachabilityRef target, SCNetworkReachabilityCallBack callout,
                                         SCNetworkReachabilityContext* context) KESTROVA_SC_REACHABILITY(10.3);
Boolean SCNetworkReachabilitySetDispatchQueue(SCNetworkReachabilityRef target, dispatch_queue_t queue)
    KESTROVA_SC_REACHABILITY(10.6);

}
