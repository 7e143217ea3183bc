/*
 * Skips leading whitespace and compares what follows with a fixed list of HTML openings.
 */
#include "core/sniff.h"

namespace kestrova::core {
namespace {

// Entries must be in upper case, because only the input is folded before the comparison.
constexpr std::string_view HtmlSignatures[] = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",   "<BODY",   "<BR",     "<P",  "<!--",
};

bool is_whitespace_byte(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_tag_terminating_byte(char c) { return c == ' ' || c == '>'; }

char to_upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool sniffs_as_html(std::string_view bytes) {
  std::size_t start = 0;
  while (start < bytes.size() && is_whitespace_byte(bytes[start])) ++start;
  const auto rest = bytes.substr(start);
  for (const auto signature : HtmlSignatures) {
    // One byte must follow the signature, so input that is just "<html" does not match.
    if (rest.size() <= signature.size()) continue;
    bool matches = true;
    for (std::size_t i = 0; i < signature.size() && matches; ++i) {
      matches = to_upper_ascii(rest[i]) == signature[i];
    }
    // Without this check "<B" would also match "<button".
    if (matches && is_tag_terminating_byte(rest[signature.size()])) return true;
  }
  return false;
}

}  // namespace kestrova::core
