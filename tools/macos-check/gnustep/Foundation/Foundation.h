// GNUstep's Foundation, then what Apple's Foundation offers that GNUstep
// 1.28 lacks and the macOS backend uses. Each declaration names the macOS
// version that introduced it, so the check's macOS pass sees the same
// availability as Apple's SDK.
#pragma once

#include_next <Foundation/Foundation.h>

#ifdef GNUSTEP

// <os/availability.h>, macOS form only: API_AVAILABLE(macos(12.0)).
#ifndef API_AVAILABLE
#define KESTROVA_AVAILABLE_macos(version) __attribute__((availability(macos, introduced = version)))
#define API_AVAILABLE(platform) KESTROVA_AVAILABLE_##platform
#endif

@interface NSURL (KestrovaMacOS)
@property(readonly) const char* fileSystemRepresentation API_AVAILABLE(macos(10.9));
@end

@interface NSUserActivity (KestrovaMacOS)
@property(readonly, copy) NSString* activityType API_AVAILABLE(macos(10.10));
@property(copy) NSURL* webpageURL API_AVAILABLE(macos(10.10));
@end

extern NSString* const NSUserActivityTypeBrowsingWeb API_AVAILABLE(macos(10.10));

#endif
