// Semantic Versioning 2.0.0 versions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrova::core {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // dot-separated identifiers, "" when none
  std::string build_metadata;  // dot-separated identifiers, "" when none

  // "MAJOR.MINOR.PATCH", then "-" pre-release and "+" build metadata if any.
  std::string text() const;

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Parses a version by the Semantic Versioning 2.0.0 grammar: no leading
// zeros in numbers, non-empty identifiers of [0-9A-Za-z-].
Result<SemVer> parse_semver(std::string_view text);

}  // namespace kestrova::core
