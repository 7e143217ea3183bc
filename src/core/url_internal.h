// Pieces shared by the URL parser (url.cpp) and the host parser
// (url_host.cpp). Not part of the core's public interface.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrova::core::url_internal {

// The URL Standard's percent-encode sets used by the parser. Every set holds
// the C0 controls and all code points above U+007E.
enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// Appends `input` to `out`, UTF-8 percent-encoding every byte in `set`.
// `input` must be well-formed UTF-8: the parser replaces ill-formed sequences
// with U+FFFD before anything reaches here, so encoding byte by byte is the
// same as encoding code point by code point.
void percent_encode(std::string_view input, EncodeSet set, std::string& out);

// The host parser: returns the serialised host (domain, dotted IPv4,
// "[...]" IPv6, opaque host or "") for `input`, which must be well-formed
// UTF-8. `is_opaque` is true for URLs that are not special.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace kestrova::core::url_internal
