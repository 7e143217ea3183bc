// A file compiled into the program by tools/embed_files.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrova::core {

struct EmbeddedFile {
  std::string_view key;
  std::span<const std::uint8_t> bytes;
};

}  // namespace kestrova::core
