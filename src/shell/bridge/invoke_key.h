// The per-launch key that proves a page request comes from a page that
// received the host's scripts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrova::shell {

class InvokeKey {
 public:
  static constexpr std::size_t ByteCount = 16;
  using Bytes = std::array<std::uint8_t, ByteCount>;

  // A key from 16 bytes of the system's entropy source.
  static Result<InvokeKey> generate();
  // The key that `bytes` encode: four big-endian groups as Z85, 20 characters.
  static InvokeKey from_bytes(const Bytes& bytes);

  // For the page scripts only: the key is never logged, stored or answered.
  const std::string& text() const { return text_; }

  // Byte for byte, in a time that does not depend on where the texts differ.
  bool matches(std::string_view candidate) const;

 private:
  explicit InvokeKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace kestrova::shell
