/*
 * Checks which failures to open a link outside the application become a notice, and that a window
 * is not flooded with them. The first test feeds results straight to hand_off_notice. The others
 * build an application with one window, main, on the fake platform, and use HandOffFailures in two
 * steps: an address gives a callback, and the callback takes the result. What came of it is read
 * from the fake window's list of notices.
 */
#include "app/hand_off_notice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fake_platform.h"
#include "settings/app_settings.h"
#include "shell/app/app_life.h"

namespace kestrova::app {
namespace {

using ::testing::IsEmpty;

// Many steps below pair this with another address, so a detail taken from the message instead of
// from the address would fail them.
const Error LauncherFailed{"Launcher /usr/bin/xdg-open tel:+441234 failed with 4"};

TEST(HandOffNotice, TellsOfWhatTheDesktopCouldNotOpenInPlainWords) {
  EXPECT_EQ(HandOffFailedText, "No app on this computer could open this link:");
  EXPECT_EQ(HandOffNoticeTime, std::chrono::seconds(15));
  // 24 characters and 3000 x's: it has to be longer than ShownAddressLength for the cut to show.
  const std::string long_address = "mailto:a@b.example?body=" + std::string(3000, 'x');
  const struct {
    const char* what;
    std::string address;
    Status result;
    // Nothing here means no notice. The address is shown when the launcher failed, died or never
    // started, or when no thread could wait for it; not when the hand-off was let go or refused,
    // or its end is unknown.
    std::optional<std::string> shown;
  } cases[] = {
      {"opened", "tel:+441234", Ok{}, std::nullopt},
      {"the launcher failed", "tel:+441234", LauncherFailed, "tel:+441234"},
      {"the launcher died", "mailto:clinic@example.org",
       Error{"Launcher /usr/bin/xdg-open mailto:clinic@example.org failed with signal 9"}, "mailto:clinic@example.org"},
      {"no launcher", "https://pay.example/", Error{"could not start /usr/bin/xdg-open: No such file or directory"},
       "https://pay.example/"},
      {"no thread to wait with", "tel:1", Error{"no thread to wait for /usr/bin/xdg-open: Resource busy"}, "tel:1"},
      {"let go", "tel:1", Error{std::string(opener::TooManyHandOffs)}, std::nullopt},
      {"refused", "tel:1", Error{"refusing to open a target that contains a NUL byte"}, std::nullopt},
      {"its end not known", "tel:1", Error{"could not wait for /usr/bin/xdg-open: No child processes"}, std::nullopt},
      {"as long as is shown whole", std::string(ShownAddressLength, 't'), LauncherFailed,
       std::string(ShownAddressLength, 't')},
      {"longer: cut", long_address, LauncherFailed, long_address.substr(0, ShownAddressLength) + "\u2026"},
  };
  for (const auto& c : cases) {
    const auto notice = hand_off_notice(c.address, c.result);
    if (!c.shown) {
      EXPECT_FALSE(notice) << c.what;
      continue;
    }
    ASSERT_TRUE(notice) << c.what;
    EXPECT_EQ(*notice, (shell::WindowNotice{.text = std::string(HandOffFailedText),
                                            .detail = *c.shown,
                                            .close_after = HandOffNoticeTime}))
        << c.what;
  }
}

// The portal window on the fake platform, and its failures.
class HandOffFailuresTest : public ::testing::Test {
 protected:
  HandOffFailuresTest() {
    shell::Builder builder;
    builder.setup([](shell::AppHandle& app) { return app.create_window(shell::portal_window("main")); });
    auto built = builder.build(settings::app_settings());
    EXPECT_TRUE(built);
    app_.emplace(std::move(*built));
    shell::activated(handle());
  }

  shell::AppHandle& handle() { return app_->handle(); }
  shell::FakeWindow& window() { return shell::fake_window(handle(), "main"); }
  // Oldest first; closing a notice does not remove it from this list.
  std::vector<std::string> shown() {
    std::vector<std::string> details;
    for (const auto& notice : window().notices) details.push_back(notice.detail);
    return details;
  }

  // Optional so that a test can end the application while callbacks made from it live on.
  std::optional<shell::App> app_;
};

TEST_F(HandOffFailuresTest, AFloodShowsOneNoticeAndTheNextAfterItClosedAnother) {
  const HandOffFailures failures(handle(), "main");
  const struct {
    const char* what;
    std::string address;  // told a failure, or with nothing, the notice closes
    Status result;
    // The whole list after the step, so an unchanged one means the step showed nothing. tel:2
    // never turns up, even after the close: a failure that comes while a notice shows is dropped,
    // not queued.
    std::vector<std::string> shown;
  } steps[] = {
      {"a failure", "tel:1", LauncherFailed, {"tel:1"}},
      {"another while it shows", "tel:2", LauncherFailed, {"tel:1"}},
      {"and another", "mailto:x@y.example", LauncherFailed, {"tel:1"}},
      {"closed", "", Ok{}, {"tel:1"}},
      {"a success", "tel:3", Ok{}, {"tel:1"}},
      {"a hand-off let go", "tel:4", Error{std::string(opener::TooManyHandOffs)}, {"tel:1"}},
      {"the next failure", "tel:5", LauncherFailed, {"tel:1", "tel:5"}},
  };
  for (const auto& step : steps) {
    if (step.address.empty()) {
      window().close_notice();
    } else {
      failures(step.address)(step.result);
    }
    EXPECT_EQ(shown(), step.shown) << step.what;
  }
  // Copies share the one notice.
  const HandOffFailures copy = failures;
  copy("tel:6")(LauncherFailed);
  // tel:5 is still showing, so tel:6 is dropped; a copy with a state of its own would have made it
  // 3.
  EXPECT_EQ(shown().size(), 2u);
}

TEST_F(HandOffFailuresTest, AResultFromTheLaunchersThreadShowsOnTheMainThread) {
  const HandOffFailures failures(handle(), "main");
  // The callback is made on the test's thread and only called on the other. The join makes sure
  // that call is over before the checks.
  std::thread([told = failures("tel:1")] { told(LauncherFailed); }).join();
  EXPECT_THAT(window().notices, IsEmpty()) << "not on the launcher's thread";
  shell::run_posted_tasks();
  EXPECT_EQ(shown(), (std::vector<std::string>{"tel:1"}));
}

TEST_F(HandOffFailuresTest, AWindowThatIsGoneShowsNothing) {
  const HandOffFailures elsewhere(handle(), "gone");
  elsewhere("tel:1")(LauncherFailed);
  elsewhere("tel:2")(LauncherFailed);
  EXPECT_THAT(window().notices, IsEmpty());
  // The window that is there shows it.
  const HandOffFailures main(handle(), "main");
  main("tel:3")(LauncherFailed);
  EXPECT_EQ(shown(), (std::vector<std::string>{"tel:3"}));
  // A result that comes after the application has ended finds no one.
  const auto told = main("tel:4");
  app_.reset();
  // The window went with the application and cannot be looked at any more, so the check is that
  // the call returns.
  told(LauncherFailed);
}

}  // namespace
}  // namespace kestrova::app
