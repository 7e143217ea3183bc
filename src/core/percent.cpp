/*
 * Decodes percent escapes into raw bytes and then repairs those bytes into valid UTF-8. The steps
 * are separate because one character may be spread over several escapes, as in "%C3%A9", and only
 * the joined bytes can be judged.
 */
#include "core/percent.h"

#include <cstdint>

namespace kestrova::core {
namespace {

// Length of the well-formed UTF-8 sequence at the start of `s`, or the length
// of the maximal ill-formed prefix negated (at least 1), per Unicode's
// "U+FFFD substitution of maximal subparts".
int utf8_sequence(std::string_view s) {
  // Reads s[0] unchecked, so `s` must not be empty; the loop in utf8_lossy sees to that.
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  if (b0 < 0x80) return 1;
  int needed;
  // The narrowed bounds hold for the second byte only and are reset in the loop. They exclude
  // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
  std::uint8_t lower = 0x80, upper = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    needed = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    needed = 2;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    needed = 3;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i <= needed; ++i) {
    // E2 82 followed by the end returns -2, so both bytes become one U+FFFD.
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < lower || b > upper) return -i;
    lower = 0x80;
    upper = 0xBF;
  }
  return needed + 1;
}

}  // namespace

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size()) {
      const int hi = hex_digit_value(input[i + 1]);
      const int lo = hex_digit_value(input[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(input[i]);
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const int n = utf8_sequence(bytes);
    if (n > 0) {
      out.append(bytes.substr(0, static_cast<std::size_t>(n)));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else {
      out.append("\xEF\xBF\xBD");
      bytes.remove_prefix(static_cast<std::size_t>(-n));
    }
  }
  return out;
}

std::string percent_decode_lossy(std::string_view input) {
  return utf8_lossy(percent_decode(input));
}

}  // namespace kestrova::core
