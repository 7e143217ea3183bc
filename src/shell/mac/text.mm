#import "shell/mac/text.h"

#include "core/url_rfc2396.h"

namespace kestrova::shell::mac {

NSString* ns_string(std::string_view text) {
  NSString* string = [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
  return string != nil ? string : @"";
}

std::string utf8(NSString* text) {
  const char* bytes = [text UTF8String];
  return bytes != nullptr ? std::string(bytes) : std::string();
}

NSURL* ns_url(const core::Url& url) { return [NSURL URLWithString:ns_string(core::rfc2396_href(url))]; }

}  // namespace kestrova::shell::mac
