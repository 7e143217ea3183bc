#include "core/percent.h"

#include <gtest/gtest.h>

namespace kestrova::core {
namespace {

TEST(PercentDecode, DecodesHexPairsAndKeepsStrayPercents) {
  const struct {
    std::string_view input;
    std::string_view bytes;
  } cases[] = {
      {"", ""},
      {"/%69ndex.html", "/index.html"},
      {"%2F%2f", "//"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%zz%41", "%zzA"},
      {"%%41", "%A"},
      {"%00", std::string_view("\0", 1)},
      {"%FF", "\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode(c.input), c.bytes) << c.input;
  }
}

TEST(PercentDecodeLossy, ReplacesEachMaximalIllFormedSubpartWithOneReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    std::string_view input;
    std::string expected;
  } cases[] = {
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      {"a%FFb", "a" + fffd + "b"},
      // A truncated three-byte sequence is one maximal subpart.
      {"%E2%82", fffd},
      {"%E2%82x", fffd + "x"},
      // Surrogates and overlong forms are ill-formed byte by byte.
      {"%ED%A0%80", fffd + fffd + fffd},
      {"%C0%AF", fffd + fffd},
      {"%F4%90%80%80", fffd + fffd + fffd + fffd},
      // A lead byte followed by another lead byte.
      {"%C3%C3%A9", fffd + "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode_lossy(c.input), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace kestrova::core
