// Stand-in for Apple's <TargetConditionals.h>, which ICU reads on Apple
// platforms: a Mac, not iOS.
#pragma once

#define TARGET_OS_MAC 1
#define TARGET_OS_OSX 1
#define TARGET_OS_IPHONE 0
#define TARGET_OS_IOS 0
#define TARGET_OS_SIMULATOR 0
