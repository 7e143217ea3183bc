#include "shell/appearance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace kestrova::shell {
namespace {

TEST(ColorScheme, FollowsTheDesktopAndKeepsTheToolkitsOwnWithoutAPreference) {
  const std::optional<std::uint32_t> none;
  const struct {
    std::optional<std::uint32_t> value;
    ColorScheme scheme;
    bool dark_otherwise_light;  // prefers_dark when the toolkit was light
    bool dark_otherwise_dark;   // and when it was dark
  } cases[] = {
      {0, ColorScheme::no_preference, false, true},
      {1, ColorScheme::prefer_dark, true, true},
      {2, ColorScheme::prefer_light, false, false},
      // Values no desktop publishes yet, and a value of the wrong type.
      {3, ColorScheme::no_preference, false, true},
      {0xffffffff, ColorScheme::no_preference, false, true},
      {none, ColorScheme::no_preference, false, true},
  };
  for (const auto& c : cases) {
    const auto shown = c.value ? std::to_string(*c.value) : "none";
    EXPECT_EQ(color_scheme_from(c.value), c.scheme) << shown;
    EXPECT_EQ(prefers_dark(color_scheme_from(c.value), false), c.dark_otherwise_light) << shown;
    EXPECT_EQ(prefers_dark(color_scheme_from(c.value), true), c.dark_otherwise_dark) << shown;
  }
}

}  // namespace
}  // namespace kestrova::shell
