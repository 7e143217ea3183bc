/*
 * Takes a version string apart from its right-hand end: build metadata comes off first, then the
 * pre-release, and the three numbers remain. Each piece is checked before it is stored, and the
 * first bad one ends parsing with an Error.
 */
#include "core/semver.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kestrova::core {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// A numeric part: digits only, no leading zero unless it is "0", fits in 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (s.empty() || !all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  // from_chars reports an error when the value does not fit, so 18446744073709551616 is refused
  // instead of wrapping to 0.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Dot-separated identifiers; numeric pre-release identifiers take no leading zero.
bool valid_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  while (true) {
    const auto dot = s.find('.');
    const auto id = s.substr(0, dot);
    // Catches leading, doubled and trailing dots as well as empty input: "a." leaves "" for the
    // second round.
    if (id.empty()) return false;
    for (char c : id) {
      if (!is_identifier_char(c)) return false;
    }
    if (numeric_without_leading_zero && all_digits(id) && id.size() > 1 && id[0] == '0') return false;
    if (dot == std::string_view::npos) return true;
    s.remove_prefix(dot + 1);
  }
}

}  // namespace

std::string SemVer::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + pre_release;
  if (!build_metadata.empty()) out += "+" + build_metadata;
  return out;
}

Result<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  std::string_view rest = text;
  // The "+" must be cut off before "-" is looked for, since metadata may hold hyphens: in
  // "1.0.0+a-b" there is no pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    const auto build = rest.substr(plus + 1);
    if (!valid_identifiers(build, false)) return Error{"invalid build metadata"};
    version.build_metadata = std::string(build);
    rest = rest.substr(0, plus);
  }
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    const auto pre = rest.substr(dash + 1);
    if (!valid_identifiers(pre, true)) return Error{"invalid pre-release"};
    version.pre_release = std::string(pre);
    rest = rest.substr(0, dash);
  }
  std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = i < 2 ? rest.find('.') : rest.size();
    if (dot == std::string_view::npos) return Error{"expected MAJOR.MINOR.PATCH"};
    const auto number = parse_number(rest.substr(0, dot));
    if (!number) return Error{"invalid version number"};
    *parts[i] = *number;
    // For the third part `dot` equals the size, and removing dot + 1 characters would run past the
    // end.
    rest.remove_prefix(std::min(dot + 1, rest.size()));
  }
  return version;
}

}  // namespace kestrova::core
