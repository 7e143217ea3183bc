#include "core/url_rfc2396.h"

#include <string_view>

#include "core/percent.h"

namespace kestrova::core {
namespace {

// RFC 2396's unreserved characters (alphanumerics and marks) and reserved
// ones: what may stand for itself anywhere in a URI. "%" (an escape), "#"
// (the fragment) and RFC 2732's brackets are allowed only in their places.
bool allowed_anywhere(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view Marks = "-_.!~*'()";
  constexpr std::string_view Reserved = ";/?:@&=+$,";
  return Marks.find(c) != std::string_view::npos || Reserved.find(c) != std::string_view::npos;
}

// Whether a "%" and two hex digits start at `i`.
bool escape_at(std::string_view text, std::size_t i) {
  return text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
         hex_digit_value(text[i + 2]) >= 0;
}

}  // namespace

std::string rfc2396_href(const Url& url) {
  const std::string href = url.href();
  // The authority follows "scheme://" when there is a host and ends before
  // the path, query or fragment: the serialiser encodes "/", "?" and "#" in
  // the user information, and a host cannot hold them. Brackets there are
  // an IPv6 host's: the user information has them encoded too.
  std::size_t authority_end = 0;
  if (url.host) {
    authority_end = href.find_first_of("/?#", url.scheme.size() + 3);
    if (authority_end == std::string::npos) authority_end = href.size();
  }
  constexpr std::string_view Hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(href.size());
  bool in_fragment = false;
  for (std::size_t i = 0; i < href.size(); ++i) {
    const char c = href[i];
    const bool keep = allowed_anywhere(c) || escape_at(href, i) || (c == '#' && !in_fragment) ||
                      ((c == '[' || c == ']') && i < authority_end);
    if (c == '#') in_fragment = true;
    if (keep) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += Hex[byte >> 4];
    out += Hex[byte & 0x0F];
  }
  return out;
}

}  // namespace kestrova::core
