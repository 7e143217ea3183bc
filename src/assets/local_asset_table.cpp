/*
 * Finds a compiled-in file by a linear scan over the keys and unpacks it with Brotli's streaming
 * decoder, which needs no decompressed size beforehand.
 */
#include "assets/local_asset_table.h"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace kestrova::assets {

extern const std::span<const core::EmbeddedFile> CompiledAssets;

std::optional<std::string> LocalAssetTable::get(std::string_view key) const {
  for (const auto& entry : entries_) {
    if (entry.key != key) continue;
    // The unique_ptr frees the decoder on each way out of the loop below.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!decoder) return std::nullopt;
    std::string out;
    const std::uint8_t* next_in = entry.bytes.data();
    std::size_t available_in = entry.bytes.size();
    while (true) {
      // Output is drained 16384 bytes at a time, so a 40000-byte asset takes at least three
      // rounds. The decoder advances next_in and lowers available_in itself, so both must keep
      // their values between rounds.
      std::uint8_t chunk[16384];
      std::uint8_t* next_out = chunk;
      std::size_t available_out = sizeof chunk;
      const auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                        &available_out, &next_out, nullptr);
      out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
      if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
      // Truncated input asks for more and gets none: that is corruption too.
      if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
    }
  }
  return std::nullopt;
}

LocalAssetTable compiled_asset_table() { return LocalAssetTable(CompiledAssets); }

}  // namespace kestrova::assets
