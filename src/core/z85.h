// Z85 encoding (ZeroMQ RFC 32).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrova::core {

// Encodes `bytes` as Z85: each group of four bytes, read as a big-endian
// 32-bit number, becomes five digits, most significant first. Z85 is only
// defined for lengths that are a multiple of four; other lengths give nothing.
std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace kestrova::core
