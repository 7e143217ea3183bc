// Text between the shell's UTF-8 strings and Foundation's NSString.
#pragma once

#import <Foundation/Foundation.h>

#include <string>
#include <string_view>

namespace kestrova::shell::mac {

// `text` as an NSString; bytes that are not UTF-8 give an empty string.
NSString* ns_string(std::string_view text);

// `text` in UTF-8; nil gives an empty string.
std::string utf8(NSString* text);

}  // namespace kestrova::shell::mac
