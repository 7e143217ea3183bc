// The program's lines on standard error: what it tells whoever started it.
#pragma once

#include <string_view>

namespace kestrova::core {

// Writes one line holding `message` to standard error, in one write, so that
// it is not interleaved with other output.
void report(std::string_view message);

// Writes one diagnostic line holding `message` to standard error and aborts.
[[noreturn]] void fatal(std::string_view message);

}  // namespace kestrova::core
