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

// The bytes of the file `key` of `files` as text; empty when there is none.
inline std::string_view embedded_text(std::span<const EmbeddedFile> files, std::string_view key) {
  for (const auto& file : files) {
    if (file.key == key) return {reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()};
  }
  return {};
}

}  // namespace kestrova::core
