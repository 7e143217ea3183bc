#include "shell/bridge/invoke_key.h"

#include <gtest/gtest.h>

namespace kestrova::shell {
namespace {

constexpr std::string_view Z85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(InvokeKey, IsTwentyZ85CharactersAndNewEachTime) {
  const auto first = InvokeKey::generate();
  const auto second = InvokeKey::generate();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  for (const auto* key : {&*first, &*second}) {
    EXPECT_EQ(key->text().size(), 20u);
    EXPECT_EQ(key->text().find_first_not_of(Z85Alphabet), std::string::npos) << key->text();
  }
  EXPECT_NE(first->text(), second->text());
}

// The Z85 reference vector twice: four big-endian groups, five digits each.
TEST(InvokeKey, IsTheZ85OfItsBytesAndMatchesOnlyThatText) {
  const auto key = InvokeKey::from_bytes({0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B, 0x86, 0x4F, 0xD2, 0x6F,
                                          0xB5, 0x59, 0xF7, 0x5B});
  EXPECT_EQ(key.text(), "HelloWorldHelloWorld");
  EXPECT_TRUE(key.matches("HelloWorldHelloWorld"));
  for (const auto* other : {"", "HelloWorldHelloWorl", "HelloWorldHelloWorld ", "helloWorldHelloWorld",
                            "HelloWorldHelloWorle"}) {
    EXPECT_FALSE(key.matches(other)) << other;
  }
}

}  // namespace
}  // namespace kestrova::shell
