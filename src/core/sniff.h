// Content sniffing by leading signature (the MIME Sniffing Standard).
#pragma once

#include <string_view>

namespace kestrova::core {

// True when `bytes` match one of the standard's HTML patterns: after leading
// whitespace, a case-insensitive "<!DOCTYPE HTML", "<HTML", "<HEAD",
// "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A", "<STYLE",
// "<TITLE", "<B", "<BODY", "<BR", "<P" or "<!--", followed by a space or ">".
bool sniffs_as_html(std::string_view bytes);

}  // namespace kestrova::core
