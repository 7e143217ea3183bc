// The local assets compiled into the program, Brotli-compressed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/embedded_file.h"

namespace kestrova::assets {

// Keys begin with "/" and are compared byte for byte.
class LocalAssetTable {
 public:
  explicit LocalAssetTable(std::span<const core::EmbeddedFile> entries) : entries_(entries) {}

  // The decompressed bytes of `key`, or nothing when the key is missing or its
  // stored bytes do not decompress. Decompresses afresh on every call.
  std::optional<std::string> get(std::string_view key) const;

  std::span<const core::EmbeddedFile> entries() const { return entries_; }

 private:
  std::span<const core::EmbeddedFile> entries_;
};

// The table built from the local content folder.
LocalAssetTable compiled_asset_table();

}  // namespace kestrova::assets
