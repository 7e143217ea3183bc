/*
 * Checks the decisions taken when the application is started, reopened, handed URLs or launched a
 * second time. Each function tested here is called on plain values and judged by what it returns,
 * so no window or platform is needed and the tests share no state.
 */
#include "menu/activation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova::menu {
namespace {

TEST(ActivationState, DefaultsToARegularVisibleApplication) {
  const ActivationState state;
  EXPECT_EQ(state.policy, ActivationPolicy::regular);
  EXPECT_TRUE(state.dock_icon_visible);
  EXPECT_TRUE(state.activate_at_launch);
}

TEST(OnReopen, GivesTheFlagBackUnchanged) {
  for (const bool visible : {false, true}) {
    EXPECT_EQ(on_reopen(visible), ReopenAnswer{.handle_reopen = visible}) << visible;
  }
}

// An entry that fails to parse is dropped without ending the walk: six strings go in and three
// come out. href() is the normalised form, so the last one loses its upper case, its default port
// 443 and the a/.. step.
TEST(ParseOpenedUrls, KeepsOnlyUrlsThatParseInOrder) {
  const std::vector<std::string> opened = {
      "https://portal.kestrova.health/visit?id=7",
      "not a url",
      "",
      "kestrova://open/record",
      "http://[::1",
      "HTTPS://EXAMPLE.com:443/a/../b",
  };
  std::vector<std::string> hrefs;
  for (const core::Url& url : parse_opened_urls(opened)) hrefs.push_back(url.href());
  EXPECT_EQ(hrefs, (std::vector<std::string>{
                       "https://portal.kestrova.health/visit?id=7",
                       "kestrova://open/record",
                       "https://example.com/b",
                   }));
}

TEST(ParseOpenedUrls, EmptyInputGivesNothing) {
  EXPECT_TRUE(parse_opened_urls({}).empty());
}

// The match is exact: a different case or one trailing space is enough to refuse the type.
TEST(WillContinueUserActivity, OnlyBrowsingWeb) {
  const struct {
    std::string_view type;
    bool continues;
  } cases[] = {
      {"NSUserActivityTypeBrowsingWeb", true},
      {"nsuseractivitytypebrowsingweb", false},
      {"NSUserActivityTypeBrowsingWeb ", false},
      {"com.kestrova.viewing", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(will_continue_user_activity(c.type), c.continues) << c.type;
  }
}

TEST(OnSecondLaunch, PresentsTheExistingWindowAndNeverCreatesOne) {
  EXPECT_EQ(on_second_launch(true), SecondLaunchAction::present_existing);
  EXPECT_EQ(on_second_launch(false), SecondLaunchAction::none);
}

}  // namespace
}  // namespace kestrova::menu
