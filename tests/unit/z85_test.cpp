/*
 * Checks the Z85 encoder against known texts, extreme values, empty input and lengths it must
 * refuse.
 */
#include "core/z85.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kestrova::core {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  // Each four bytes become five characters, so these 8 bytes give 10.
  const std::array<std::uint8_t, 8> hello_world = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello_world), "HelloWorld");
}

TEST(Z85, EncodesExtremeGroups) {
  EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(z85_encode(std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
  EXPECT_EQ(z85_encode(std::span<const std::uint8_t>{}), "");
}

TEST(Z85, RefusesLengthsThatAreNotAMultipleOfFour) {
  // Lengths on both sides of a multiple of four, since Z85 defines no padding for a partial group.
  for (std::size_t size : {1u, 2u, 3u, 5u, 17u}) {
    EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>(size, 7)).has_value()) << size;
  }
}

}  // namespace
}  // namespace kestrova::core
