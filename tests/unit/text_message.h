// A script message for unit tests: a text at hand, or no string at all,
// that counts how often its text was asked for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "shell/bridge/script_message.h"

namespace kestrova::shell {

class TextMessage final : public PostedMessage {
 public:
  // Not a string.
  TextMessage() = default;
  // The string `text` (UTF-8); its length is counted as an engine counts it.
  explicit TextMessage(std::string text) : text_(std::move(text)) {}

  std::optional<std::size_t> length() const override {
    if (!text_) return std::nullopt;
    // One UTF-16 code unit for each lead byte, two for those of four bytes.
    std::size_t units = 0;
    for (const unsigned char byte : *text_) {
      if ((byte & 0xC0) != 0x80) ++units;
      if (byte >= 0xF0) ++units;
    }
    return units;
  }

  std::string text() const override {
    ++conversions_;
    return text_.value_or(std::string());
  }

  int conversions() const { return conversions_; }

 private:
  std::optional<std::string> text_;
  mutable int conversions_ = 0;
};

}  // namespace kestrova::shell
