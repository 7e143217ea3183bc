// Percent-decoding (RFC 3986, as the URL Standard defines it).
#pragma once

#include <string>
#include <string_view>

namespace kestrova::core {

// The value of an ASCII hex digit, or -1 for any other character.
int hex_digit_value(char c);

// Decodes every "%" followed by two hex digits into its byte; any other "%"
// stays as it is. The result is bytes and may not be UTF-8.
std::string percent_decode(std::string_view input);

// Replaces each maximal ill-formed UTF-8 subsequence with U+FFFD, as the
// Encoding Standard's UTF-8 decoder does.
std::string utf8_lossy(std::string_view bytes);

// percent_decode, then utf8_lossy: the text a URL path names.
std::string percent_decode_lossy(std::string_view input);

}  // namespace kestrova::core
