/*
 * Feeds parse_semver a table of accepted strings and a list of rejected ones. An accepted string
 * has to yield the expected fields and come back character for character from text(), while a
 * rejected one has to yield no value.
 */
#include "core/semver.h"

#include <gtest/gtest.h>

namespace kestrova::core {
namespace {

TEST(SemVer, ParsesValidVersionsAndGivesBackTheirText) {
  const struct {
    std::string_view text;
    // The last row holds 2^64 - 1, the largest number a 64-bit field can keep; one more is in the
    // rejected list. "001" passes as build text, though "01" is refused as a pre-release.
    SemVer expected;
  } cases[] = {
      {"0.1.0", {0, 1, 0, "", ""}},
      {"1.0.0-alpha", {1, 0, 0, "alpha", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x.7.z.92", {1, 0, 0, "x.7.z.92", ""}},
      {"1.0.0+20130313144700", {1, 0, 0, "", "20130313144700"}},
      {"1.0.0-beta+exp.sha.5114f85", {1, 0, 0, "beta", "exp.sha.5114f85"}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_semver(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message;
    EXPECT_EQ(*parsed, c.expected) << c.text;
    EXPECT_EQ(parsed->text(), c.text);
  }
}

TEST(SemVer, RejectsInvalidVersions) {
  for (std::string_view text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3",
                                " 1.2.3", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-a_b",
                                "1.2.3+a..b", "-1.2.3", "1.2.-3", "18446744073709551616.0.0", "1..3"}) {
    EXPECT_FALSE(parse_semver(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace kestrova::core
