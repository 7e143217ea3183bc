#include "app/navigation_policy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/url.h"
#include "opener/external_opener.h"
#include "recording_launcher.h"

namespace kestrova::app {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view Portal = "portal.kestrova.health";

core::Url parse(std::string_view input) {
  auto url = core::parse_url(input);
  if (!url) ADD_FAILURE() << "cannot parse " << input << ": " << url.error().message;
  return url ? *url : core::Url{};
}

TEST(DecideNavigation, AllowsThePortalHostAndHandsOffOnlyWebMailAndTelephoneUrls) {
  const std::optional<std::string> none;
  const struct {
    std::string_view input;
    bool allow;
    std::optional<std::string> hand_off;
  } cases[] = {
      // The portal, by its host alone.
      {"https://portal.kestrova.health/", true, none},
      {"http://portal.kestrova.health/any/path?q=1#top", true, none},
      {"https://PORTAL.Kestrova.Health/x", true, none},
      {"https://portal.kestrova.health:8443/x", true, none},
      {"https://user:secret@portal.kestrova.health/x", true, none},
      {"ftp://portal.kestrova.health/file", true, none},
      // A file URL may name a host, and this one names the portal's.
      {"file://portal.kestrova.health/x", true, none},
      {"https://%70ortal.kestrova.health/", true, none},
      // Other hosts that merely look like it.
      {"https://portal.kestrova.health./", false, "https://portal.kestrova.health./"},
      {"https://www.portal.kestrova.health/", false, "https://www.portal.kestrova.health/"},
      {"https://portal.evil.example", false, "https://portal.evil.example/"},
      {"https://evil.example/?portal.kestrova.health", false,
       "https://evil.example/?portal.kestrova.health"},
      {"https://portal.kestrova.health@evil.example/", false,
       "https://portal.kestrova.health@evil.example/"},
      {"https:\\\\evil.example\\x", false, "https://evil.example/x"},
      {"https://ev\til\n.example/", false, "https://evil.example/"},
      // Handed off in the parser's serialisation.
      {"HTTPS://Example.COM/A", false, "https://example.com/A"},
      {"https://bücher.example/", false, "https://xn--bcher-kva.example/"},
      {"mailto:", false, "mailto:"},
      {"mailto:a@b.example?subject=x y", false, "mailto:a@b.example?subject=x%20y"},
      {"tel:+441234", false, "tel:+441234"},
      // Refused outright.
      {"javascript:alert(1)", false, none},
      {"about:blank", false, none},
      {"data:text/html,x", false, none},
      {"blob:https://portal.kestrova.health/uuid", false, none},
      {"file:///etc/passwd", false, none},
      {"ftp://example.com/file", false, none},
  };
  for (const auto& c : cases) {
    const NavigationDecision decision = decide_navigation(parse(c.input), Portal);
    EXPECT_EQ(decision.allow, c.allow) << c.input;
    EXPECT_EQ(decision.hand_off, c.hand_off) << c.input;
  }
}

TEST(DecideNavigation, AnEmptyPortalHostMatchesNoUrl) {
  // file URLs without a host name have the empty host.
  EXPECT_EQ(decide_navigation(parse("file:///etc/passwd"), ""), NavigationDecision{});
}

TEST(NavigationPolicy, StartsTheLauncherOncePerHandOffAndNeverOtherwise) {
  test::RecordingLauncher launcher;
  const opener::ExternalOpener opener(test::RecordingLauncher::path());
  const NavigationPolicy policy(std::string(Portal), opener);
  const struct {
    std::string_view input;
    bool allow;
    std::optional<std::string> launched;
  } cases[] = {
      {"https://portal.kestrova.health/home", true, std::nullopt},
      {"https://example.com/a", false, "https://example.com/a"},
      {"javascript:alert(1)", false, std::nullopt},
      {"mailto:a@b.example", false, "mailto:a@b.example"},
      {"about:blank", false, std::nullopt},
      {"tel:+441234", false, "tel:+441234"},
      // The same target again so soon: a loop or a double click, handed off once.
      {"https://example.com/a", false, std::nullopt},
      {"mailto:a@b.example?subject=Hi&attach=/etc/passwd", false, "mailto:a@b.example?subject=Hi"},
  };
  std::size_t launches = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(policy(parse(c.input)), c.allow) << c.input;
    if (c.launched) ++launches;
    // Each launch has ended and been reaped before the next decision.
    const auto records = launcher.wait_for_records(launches);
    ASSERT_EQ(records.size(), launches) << c.input;
    if (c.launched) {
      EXPECT_THAT(records.back().argv, ElementsAre(test::RecordingLauncher::path(), *c.launched));
      EXPECT_TRUE(test::wait_until_reaped(records.back().pid)) << c.input;
    }
  }
}

TEST(NavigationPolicy, DecidesWithoutWaitingForTheLauncher) {
  test::RecordingLauncher launcher;
  launcher.hold();
  launcher.set_exit("4");
  const opener::ExternalOpener opener(test::RecordingLauncher::path());
  const NavigationPolicy policy(std::string(Portal), opener);
  EXPECT_FALSE(policy(parse("https://example.com/")));
  const auto records = launcher.wait_for_records(1);
  ASSERT_EQ(records.size(), 1u);
  // Decided, and the launcher still runs.
  EXPECT_TRUE(test::still_running(records[0].pid));
  launcher.release();
  // Its failure is dropped, and it is not left a zombie.
  EXPECT_TRUE(test::wait_until_reaped(records[0].pid));
}

TEST(NavigationPolicy, TellsEachHandOffsResultToWhatItsReportMakesForIt) {
  test::RecordingLauncher launcher;
  launcher.set_exit("4");
  const opener::ExternalOpener opener(test::RecordingLauncher::path());
  std::vector<std::string> reported;
  auto told = std::make_shared<std::promise<std::pair<std::string, Status>>>();
  const NavigationPolicy policy(std::string(Portal), opener, [&reported, told](std::string target) {
    reported.push_back(target);
    return [told, target](const Status& result) { told->set_value({target, result}); };
  });
  EXPECT_TRUE(policy(parse("https://portal.kestrova.health/home")));
  EXPECT_FALSE(policy(parse("javascript:alert(1)")));
  EXPECT_FALSE(policy(parse("tel:+441234")));
  // Asked once, for the hand-off only; told from the launcher's waiting thread.
  EXPECT_THAT(reported, ElementsAre("tel:+441234"));
  const auto [target, result] = told->get_future().get();
  EXPECT_EQ(target, "tel:+441234");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Launcher " + test::RecordingLauncher::path() + " tel:+441234 failed with 4");
}

}  // namespace
}  // namespace kestrova::app
