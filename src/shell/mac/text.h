// Text between the shell's UTF-8 strings and Foundation's NSString, and
// the shell's URLs as Foundation's NSURL.
#pragma once

#import <Foundation/Foundation.h>

#include <string>
#include <string_view>

#include "core/url.h"

namespace kestrova::shell::mac {

// `text` as an NSString; bytes that are not UTF-8 give an empty string.
NSString* ns_string(std::string_view text);

// `text` in UTF-8; nil gives an empty string.
std::string utf8(NSString* text);

// `url` as an NSURL, made from its RFC 2396 form (rfc2396_href): NSURL
// before macOS 14 refuses what the URL Standard leaves unencoded. Nil only
// if NSURL refuses that form all the same.
NSURL* ns_url(const core::Url& url);

}  // namespace kestrova::shell::mac
