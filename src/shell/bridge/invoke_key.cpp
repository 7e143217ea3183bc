/*
 * Draws a key from the system's entropy, keeps it as Z85 text and compares candidates with that
 * text.
 */
#include "shell/bridge/invoke_key.h"

#include <sys/random.h>  // getentropy: glibc also has it in <unistd.h>, macOS only here

#include <cerrno>
#include <cstring>

#include "core/z85.h"

namespace kestrova::shell {

Result<InvokeKey> InvokeKey::generate() {
  Bytes bytes;
  if (getentropy(bytes.data(), bytes.size()) != 0) {
    return Error{std::string("getentropy: ") + std::strerror(errno)};
  }
  return from_bytes(bytes);
}

// The encoding is taken without a check because Z85 needs a multiple of four bytes, and ByteCount
// is 16.
InvokeKey InvokeKey::from_bytes(const Bytes& bytes) { return InvokeKey(*core::z85_encode(bytes)); }

bool InvokeKey::matches(std::string_view candidate) const {
  if (candidate.size() != text_.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    difference |= static_cast<unsigned char>(text_[i] ^ candidate[i]);
  }
  return difference == 0;
}

}  // namespace kestrova::shell
