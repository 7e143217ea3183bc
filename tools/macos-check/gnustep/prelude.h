// Read before every macOS source in the check (clang -include). GCC's
// Objective-C runtime, which Debian's GNUstep sits on, spells YES, NO and nil
// as casts: @YES and a nil selector or block argument then fail to compile.
// Apple's SDK spells them as clang's literals, as here.
#import <objc/objc.h>

#undef YES
#undef NO
#undef nil
#undef Nil
#define YES __objc_yes
#define NO __objc_no
#define nil nullptr
#define Nil nullptr
