/*
 * Writes each four-byte group as five base-85 digits by repeated division, filling the group from
 * its last position back.
 */
#include "core/z85.h"

namespace kestrova::core {
namespace {

constexpr char Z85Digits[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(sizeof(Z85Digits) == 86);

}  // namespace

std::optional<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string out(bytes.size() / 4 * 5, '\0');
  for (std::size_t group = 0; group < bytes.size() / 4; ++group) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | bytes[group * 4 + i];
    // Five digits always suffice: 85^5 is 4437053125, more than 2^32, so value ends at zero.
    for (std::size_t digit = 5; digit-- > 0;) {
      out[group * 5 + digit] = Z85Digits[value % 85];
      value /= 85;
    }
  }
  return out;
}

}  // namespace kestrova::core
