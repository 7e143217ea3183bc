/*
 * Covers how the desktop's preference for dark or light reaches the toolkit. color_scheme_from()
 * turns the published number, if there is one, into a scheme, and prefers_dark() turns that into a
 * flag. DarkVariantUpdates then limits the work: offer() says whether an application has to be
 * scheduled, and take(), called when it runs, gives the value to apply if one is still needed.
 */
#include "shell/window/appearance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // The second argument is the toolkit's own setting and decides when there is no preference: 3
    // gives false here and true in the next check, while 1 gives true in both.
    EXPECT_EQ(prefers_dark(color_scheme_from(c.value), false), c.dark_otherwise_light) << shown;
    EXPECT_EQ(prefers_dark(color_scheme_from(c.value), true), c.dark_otherwise_dark) << shown;
  }
}

TEST(DarkVariantUpdates, AppliesOnlyChangesAndABurstOnceWithItsLatestValue) {
  // Each step: the values offered, then whether the scheduled application
  // runs and what it applies. A step schedules at most one application.
  const struct {
    std::string name;
    bool applied;
    std::vector<bool> offered;
    bool scheduled;
    std::optional<bool> applies;
  } cases[] = {
      {"the value in effect", false, {false}, false, std::nullopt},
      {"ten thousand of the value in effect", true, std::vector<bool>(10000, true), false, std::nullopt},
      {"a change", false, {true}, true, true},
      {"a burst of changes", false, {true, false, true, true, false, true}, true, true},
      {"a burst that ends where it began", false, {true, true, false}, true, std::nullopt},
  };
  for (const auto& c : cases) {
    DarkVariantUpdates updates(c.applied);
    int scheduled = 0;
    // Counts the offers that ask for scheduling. From false, the burst true, true, false asks
    // once, at its first value; take() then finds false still in effect and returns nothing.
    for (const bool dark : c.offered) scheduled += updates.offer(dark) ? 1 : 0;
    EXPECT_EQ(scheduled, c.scheduled ? 1 : 0) << c.name;
    if (scheduled) {
      EXPECT_EQ(updates.take(), c.applies) << c.name;
    }
  }
}

TEST(DarkVariantUpdates, AfterAnApplicationTheNextChangeIsScheduledAgain) {
  DarkVariantUpdates updates(false);
  ASSERT_TRUE(updates.offer(true));
  ASSERT_EQ(updates.take(), true);
  // take() has made true the value in effect and ended the pending state, so the next different
  // value schedules afresh.
  EXPECT_FALSE(updates.offer(true)) << "now in effect";
  EXPECT_TRUE(updates.offer(false));
  EXPECT_EQ(updates.take(), false);
}

}  // namespace
}  // namespace kestrova::shell
