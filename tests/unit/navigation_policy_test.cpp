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
using Act = shell::NavigationAnswer::Act;
using Target = shell::NavigationTarget;
using Initiator = shell::NavigationInitiator;
using Asker = opener::HandOffGate::Asker;
using HandOff = NavigationDecision::HandOff;

constexpr std::string_view Portal = "portal.kestrova.health";
const NavigationRules PortalRules{.portal_host = std::string(Portal), .frame_hosts = {"frames.example"}};

core::Url parse(std::string_view input) {
  auto url = core::parse_url(input);
  if (!url) ADD_FAILURE() << "cannot parse " << input << ": " << url.error().message;
  return url ? *url : core::Url{};
}

shell::NavigationRequest request(std::string_view input, Target target = Target::main_frame,
                                 Initiator initiator = Initiator::user_link) {
  return {.url = parse(input), .target = target, .initiator = initiator};
}

NavigationDecision decision(Act act, std::optional<std::string> instead = std::nullopt,
                            std::optional<HandOff> hand_off = std::nullopt) {
  return {.answer = {.act = act, .instead = instead ? std::optional(parse(*instead)) : std::nullopt},
          .hand_off = std::move(hand_off)};
}

NavigationDecision handed_off(std::string target, Asker asker = Asker::user) {
  return decision(Act::refuse, std::nullopt, HandOff{std::move(target), asker});
}

// A link the user clicked in the main frame, by address.
TEST(DecideNavigation, KeepsThePortalOverHttpsAndHandsOffOnlyWebMailAndTelephoneUrls) {
  const auto load = decision(Act::load);
  const auto refuse = decision(Act::refuse);
  const auto upgrade = [](std::string to) { return decision(Act::load_in_window, std::move(to)); };
  const struct {
    std::string_view input;
    NavigationDecision expected;
  } cases[] = {
      // The portal, by its host alone.
      {"https://portal.kestrova.health/", load},
      {"https://PORTAL.Kestrova.Health/x", load},
      {"https://portal.kestrova.health:8443/x", load},
      {"https://user:secret@portal.kestrova.health/x", load},
      {"https://%70ortal.kestrova.health/", load},
      // Other schemes on the portal's host are the engine's to deal with.
      {"ftp://portal.kestrova.health/file", load},
      // A file URL may name a host, and this one names the portal's.
      {"file://portal.kestrova.health/x", load},
      // Over http, its https form; a port given stays, and https's own is
      // written as none.
      {"http://portal.kestrova.health/any/path?q=1#top", upgrade("https://portal.kestrova.health/any/path?q=1#top")},
      {"http://portal.kestrova.health:80/", upgrade("https://portal.kestrova.health/")},
      {"http://portal.kestrova.health:8080/x", upgrade("https://portal.kestrova.health:8080/x")},
      {"http://portal.kestrova.health:443/x", upgrade("https://portal.kestrova.health/x")},
      {"http://user:pw@PORTAL.kestrova.health/x", upgrade("https://user:pw@portal.kestrova.health/x")},
      // The portal's own documents, by the origin in their address.
      {"blob:https://portal.kestrova.health/0b4c9ad0-1e5e-4d0c", load},
      {"blob:https://portal.kestrova.health:8443/0b4c9ad0", load},
      {"blob:http://portal.kestrova.health/0b4c9ad0", refuse},
      {"blob:https://other.example/0b4c9ad0", refuse},
      {"blob:https://portal.kestrova.health.evil.example/0b4c9ad0", refuse},
      {"blob:null/0b4c9ad0", refuse},
      {"blob:portal.kestrova.health/0b4c9ad0", refuse},
      // Other hosts that merely look like it.
      {"https://portal.kestrova.health./", handed_off("https://portal.kestrova.health./")},
      {"https://www.portal.kestrova.health/", handed_off("https://www.portal.kestrova.health/")},
      {"https://portal.evil.example", handed_off("https://portal.evil.example/")},
      {"https://evil.example/?portal.kestrova.health", handed_off("https://evil.example/?portal.kestrova.health")},
      {"https://portal.kestrova.health@evil.example/", handed_off("https://portal.kestrova.health@evil.example/")},
      {"https:\\\\evil.example\\x", handed_off("https://evil.example/x")},
      {"https://ev\til\n.example/", handed_off("https://evil.example/")},
      // A frame host at the top level is any other host.
      {"https://frames.example/pay", handed_off("https://frames.example/pay")},
      // Handed off in the parser's serialisation.
      {"HTTPS://Example.COM/A", handed_off("https://example.com/A")},
      {"http://example.com/", handed_off("http://example.com/")},
      {"https://bücher.example/", handed_off("https://xn--bcher-kva.example/")},
      {"mailto:", handed_off("mailto:")},
      {"mailto:a@b.example?subject=x y", handed_off("mailto:a@b.example?subject=x%20y")},
      {"mailto:a@b.example?subject=Hi&attach=/etc/passwd", handed_off("mailto:a@b.example?subject=Hi")},
      {"tel:+441234", handed_off("tel:+441234")},
      // Refused outright.
      {"javascript:alert(1)", refuse},
      {"about:blank", refuse},
      {"data:text/html,x", refuse},
      {"file:///etc/passwd", refuse},
      {"ftp://example.com/file", refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_navigation(request(c.input), PortalRules), c.expected) << c.input;
}

// Where a navigation goes, and who asked for it.
TEST(DecideNavigation, HandsOffWhatTheUserAskedForAndTheTopLevelsOwnButNoFramesOwnAndOpensNoWindow) {
  const std::string outside = "https://pay.example/x";
  const auto refuse = decision(Act::refuse);
  const auto ask = decision(Act::ask_frame);
  const auto load = decision(Act::load);
  const struct {
    std::string_view input;
    Target target;
    Initiator initiator;
    NavigationDecision expected;
  } cases[] = {
      // Outside: the main frame always; the page's own within its budget.
      {outside, Target::main_frame, Initiator::user_link, handed_off(outside)},
      {outside, Target::main_frame, Initiator::user, handed_off(outside)},
      {outside, Target::main_frame, Initiator::page, handed_off(outside, Asker::page)},
      // A new window: what the user asked for, as a plain click; a pop-up
      // the user did not ask for, nothing.
      {outside, Target::new_window, Initiator::user_link, handed_off(outside)},
      {outside, Target::new_window, Initiator::user, handed_off(outside)},
      {outside, Target::new_window, Initiator::page, refuse},
      {"mailto:care@portal.example", Target::new_window, Initiator::user_link, handed_off("mailto:care@portal.example")},
      // A frame: only after a link the user clicked there.
      {outside, Target::subframe, Initiator::user_link, handed_off(outside)},
      {outside, Target::subframe, Initiator::user, refuse},
      {outside, Target::subframe, Initiator::page, refuse},
      {"tel:+441234", Target::subframe, Initiator::page, refuse},
      // The engine does not say which frame: the same where both agree,
      // and a question where they do not.
      {outside, Target::some_frame, Initiator::user_link, handed_off(outside)},
      {outside, Target::some_frame, Initiator::user, ask},
      {outside, Target::some_frame, Initiator::page, ask},
      {"data:text/html,x", Target::some_frame, Initiator::page, refuse},
      // The portal: in place, and a new window's in the window.
      {"https://portal.kestrova.health/p", Target::main_frame, Initiator::page, load},
      {"https://portal.kestrova.health/p", Target::subframe, Initiator::page, load},
      {"https://portal.kestrova.health/p", Target::some_frame, Initiator::page, load},
      {"https://portal.kestrova.health/p", Target::new_window, Initiator::user_link,
       decision(Act::load_in_window, "https://portal.kestrova.health/p")},
      {"https://portal.kestrova.health/p", Target::new_window, Initiator::user,
       decision(Act::load_in_window, "https://portal.kestrova.health/p")},
      {"https://portal.kestrova.health/p", Target::new_window, Initiator::page, refuse},
      {"blob:https://portal.kestrova.health/0b4c", Target::subframe, Initiator::page, load},
      {"blob:https://portal.kestrova.health/0b4c", Target::new_window, Initiator::user,
       decision(Act::load_in_window, "blob:https://portal.kestrova.health/0b4c")},
      {"data:text/html,x", Target::new_window, Initiator::user, refuse},
      // Over http: upgraded where the window loads it, never in a frame.
      {"http://portal.kestrova.health/p", Target::main_frame, Initiator::page,
       decision(Act::load_in_window, "https://portal.kestrova.health/p")},
      {"http://portal.kestrova.health/p", Target::new_window, Initiator::user_link,
       decision(Act::load_in_window, "https://portal.kestrova.health/p")},
      {"http://portal.kestrova.health/p", Target::new_window, Initiator::page, refuse},
      {"http://portal.kestrova.health/p", Target::subframe, Initiator::user_link, refuse},
      {"http://portal.kestrova.health/p", Target::some_frame, Initiator::user_link, ask},
      // A frame host loads in frames only, and over https only.
      {"https://frames.example/f", Target::subframe, Initiator::page, load},
      {"https://frames.example/f", Target::some_frame, Initiator::page, ask},
      {"https://frames.example/f", Target::some_frame, Initiator::user_link, ask},
      {"https://frames.example/f", Target::main_frame, Initiator::page,
       handed_off("https://frames.example/f", Asker::page)},
      {"https://frames.example/f", Target::new_window, Initiator::user, handed_off("https://frames.example/f")},
      {"http://frames.example/f", Target::subframe, Initiator::page, refuse},
      {"https://sub.frames.example/f", Target::subframe, Initiator::page, refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_navigation(request(c.input, c.target, c.initiator), PortalRules), c.expected)
        << c.input << " target " << static_cast<int>(c.target) << " initiator " << static_cast<int>(c.initiator);
  }
}

TEST(DecideNavigation, AnEmptyPortalHostMatchesNoUrl) {
  // file URLs without a host name have the empty host.
  EXPECT_EQ(decide_navigation(request("file:///etc/passwd"), {}), decision(Act::refuse));
}

TEST(UpgradeLoopGuard, LetsAnAddressBeUpgradedTwiceInTenSeconds) {
  using namespace std::chrono_literals;
  const UpgradeLoopGuard::Clock::time_point t0{};
  const struct {
    const char* address;
    std::chrono::milliseconds at;
    bool admitted;
  } steps[] = {
      {"http://p/a", 0ms, true},      {"http://p/a", 10ms, true},    {"http://p/a", 20ms, false},
      {"http://p/b", 20ms, true},     {"http://p/a", 9999ms, false}, {"http://p/a", 10000ms, true},
      {"http://p/a", 10010ms, true},  {"http://p/a", 10020ms, false}, {"http://p/a", 20010ms, true},
  };
  UpgradeLoopGuard guard;
  for (const auto& step : steps) {
    EXPECT_EQ(guard.admit(step.address, t0 + step.at), step.admitted) << step.address << " at " << step.at.count();
  }
}

TEST(NavigationPolicy, StartsTheLauncherOncePerHandOffAndNeverOtherwise) {
  test::RecordingLauncher launcher;
  const opener::ExternalOpener opener(test::RecordingLauncher::path());
  const NavigationPolicy policy(PortalRules, opener);
  const struct {
    shell::NavigationRequest request;
    Act act;
    std::optional<std::string> launched;
  } cases[] = {
      {request("https://portal.kestrova.health/home"), Act::load, std::nullopt},
      {request("https://example.com/a"), Act::refuse, "https://example.com/a"},
      {request("javascript:alert(1)"), Act::refuse, std::nullopt},
      {request("mailto:a@b.example"), Act::refuse, "mailto:a@b.example"},
      {request("about:blank"), Act::refuse, std::nullopt},
      {request("tel:+441234", Target::main_frame, Initiator::page), Act::refuse, "tel:+441234"},
      {request("https://example.com/frame", Target::subframe, Initiator::page), Act::refuse, std::nullopt},
      {request("https://example.com/frame", Target::some_frame, Initiator::page), Act::ask_frame, std::nullopt},
      {request("https://example.com/popup", Target::new_window, Initiator::page), Act::refuse, std::nullopt},
      {request("https://example.com/popup", Target::new_window, Initiator::user), Act::refuse,
       "https://example.com/popup"},
      // The same target again so soon: a loop or a double click, handed off once.
      {request("https://example.com/a"), Act::refuse, std::nullopt},
      {request("mailto:a@b.example?subject=Hi&attach=/etc/passwd"), Act::refuse, "mailto:a@b.example?subject=Hi"},
  };
  std::size_t launches = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(policy(c.request).act, c.act) << c.request.url.href();
    if (c.launched) ++launches;
    // Each launch has ended and been reaped before the next decision.
    const auto records = launcher.wait_for_records(launches);
    ASSERT_EQ(records.size(), launches) << c.request.url.href();
    if (c.launched) {
      EXPECT_THAT(records.back().argv, ElementsAre(test::RecordingLauncher::path(), *c.launched));
      EXPECT_TRUE(test::wait_until_reaped(records.back().pid)) << c.request.url.href();
    }
  }
}

TEST(NavigationPolicy, DecidesWithoutWaitingForTheLauncher) {
  test::RecordingLauncher launcher;
  launcher.hold();
  launcher.set_exit("4");
  const opener::ExternalOpener opener(test::RecordingLauncher::path());
  const NavigationPolicy policy(PortalRules, opener);
  EXPECT_EQ(policy(request("https://example.com/")).act, Act::refuse);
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
  const NavigationPolicy policy(PortalRules, opener, [&reported, told](std::string target) {
    reported.push_back(target);
    return [told, target](const Status& result) { told->set_value({target, result}); };
  });
  EXPECT_EQ(policy(request("https://portal.kestrova.health/home")).act, Act::load);
  EXPECT_EQ(policy(request("javascript:alert(1)")).act, Act::refuse);
  EXPECT_EQ(policy(request("tel:+441234")).act, Act::refuse);
  // Asked once, for the hand-off only; told from the launcher's waiting thread.
  EXPECT_THAT(reported, ElementsAre("tel:+441234"));
  const auto [target, result] = told->get_future().get();
  EXPECT_EQ(target, "tel:+441234");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Launcher " + test::RecordingLauncher::path() + " tel:+441234 failed with 4");
}

// A portal that answers its https address with a redirect to http would
// have the window upgrade, load, and be sent back for ever.
TEST(NavigationPolicy, StopsAnUpgradeLoopWithOneLine) {
  const opener::ExternalOpener opener("/nonexistent/launcher");
  const NavigationPolicy policy(PortalRules, opener);
  const auto copy = policy;  // as the window's handler holds it
  const auto loop = request("http://portal.kestrova.health/home", Target::main_frame, Initiator::page);
  const shell::NavigationAnswer upgrade{.act = Act::load_in_window, .instead = parse("https://portal.kestrova.health/home")};
  EXPECT_EQ(policy(loop), upgrade);
  EXPECT_EQ(copy(loop), upgrade);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(policy(loop).act, Act::refuse);
  EXPECT_EQ(copy(loop).act, Act::refuse);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kestrova: http://portal.kestrova.health/home came back to http after 2 upgrades to https within 10 s "
            "(does the portal send its https address back to http?); refused\n");
  // Another address is upgraded as before.
  EXPECT_EQ(policy(request("http://portal.kestrova.health/other")).act, Act::load_in_window);
}

}  // namespace
}  // namespace kestrova::app
