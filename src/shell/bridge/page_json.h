// JSON that pages send: request bodies and script messages.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace kestrova::shell {

// No page request comes near this depth. Without a cap a page could make
// the host recurse once per level wherever a value is copied, compared or
// written out, and overflow the main thread's stack with one message.
inline constexpr std::size_t MaxPageJsonDepth = 128;

// `text` parsed as JSON, or the parser's message. Text nested deeper than
// MaxPageJsonDepth (arrays and objects) is malformed: parsing stops at the
// first level too deep, before anything deeper is read.
Result<nlohmann::json> parse_page_json(std::string_view text);

// The text of the string member `name` of the object `text` holds at its
// outermost level, read without building the document: no more memory than
// that member's text, however many values `text` holds. Nothing when `text`
// is not an object or has no such string member; the parser's message, as
// parse_page_json gives it, when `text` is malformed.
Result<std::optional<std::string>> find_page_json_string(std::string_view text, std::string_view name);

}  // namespace kestrova::shell
