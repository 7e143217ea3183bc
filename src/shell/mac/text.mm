#import "shell/mac/text.h"

namespace kestrova::shell::mac {

NSString* ns_string(std::string_view text) {
  NSString* string = [[NSString alloc] initWithBytes:text.data() length:text.size() encoding:NSUTF8StringEncoding];
  return string != nil ? string : @"";
}

std::string utf8(NSString* text) {
  const char* bytes = [text UTF8String];
  return bytes != nullptr ? std::string(bytes) : std::string();
}

}  // namespace kestrova::shell::mac
