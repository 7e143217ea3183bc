// The application's life, its windows and its menu bar on a platform that
// records what it is asked.
#include "shell/app/app_life.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "settings/app_settings.h"
#include "shell/app/app_menu_bar.h"
#include "shell/app/app_page_host.h"
#include "shell/app/app_state.h"
#include "shell/web_view/web_view.h"

namespace kestrova::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the run-event handler heard, one line per event.
std::string describe(const RunEvent& event) {
  // The lambda is instantiated once per event type, and if constexpr drops the branches that type
  // cannot compile, such as e.label for Ready.
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, run_event::Ready>) {
          return "ready";
        } else if constexpr (std::is_same_v<E, run_event::WindowCloseRequested>) {
          return "close requested " + e.label;
        } else if constexpr (std::is_same_v<E, run_event::WindowDestroyed>) {
          return "destroyed " + e.label;
        } else if constexpr (std::is_same_v<E, run_event::ExitRequested>) {
          return "exit requested";
        } else if constexpr (std::is_same_v<E, run_event::Exit>) {
          return "exit";
        } else if constexpr (std::is_same_v<E, run_event::Reopen>) {
          return std::string("reopen ") + (e.has_visible_windows ? "visible" : "none");
        } else {
          // Whatever type is left must carry urls. Each is added after a space, so an empty list
          // gives plain "opened".
          std::string text = "opened";
          for (const auto& url : e.urls) text += " " + url.href();
          return text;
        }
      },
      event);
}

// An application on the fake platform whose setup step opens `labels`, and
// whose run-event handler records what it hears.
class AppLifeTest : public ::testing::Test {
 protected:
  // Builds the application without starting it: the setup step is only stored, and runs when a
  // test first calls activated. Calling this again replaces the application, while setups_, heard_
  // and prevent_exit_ carry over unless the test resets them.
  void build(std::vector<std::string> labels = {"main"}) {
    Builder builder;
    // The labels are captured by copy because the step runs after build has returned and its
    // parameter is gone.
    builder.setup([this, labels](AppHandle& app) -> Status {
      ++setups_;
      for (const auto& label : labels) {
        // The first refused window ends the setup and its error becomes the result of the step;
        // later labels are not tried.
        if (auto made = app.create_window(portal_window(label)); !made) return made;
      }
      return Ok{};
    });
    auto built = builder.build(settings::app_settings());
    // Leaves build before the dereference below if building failed. The macro needs a function
    // returning void, which is why build hands nothing back.
    ASSERT_TRUE(built) << built.error().message;
    app_.emplace(std::move(*built));
    // Installed straight into the internals so that tests can call activated and close windows
    // without running the loop. It is in place before the first activation, so "ready" is heard
    // too.
    handle().internals().handler = [this](AppHandle&, RunEvent& event) {
      heard_.push_back(describe(event));
      // prevent_exit_ is read when the event arrives, not when the handler is installed, so a test
      // may set it after build.
      if (auto* exit = std::get_if<run_event::ExitRequested>(&event)) exit->prevent = prevent_exit_;
    };
  }

  // Valid only after build has filled app_; platform() goes through it and has the same
  // precondition.
  AppHandle& handle() { return app_->handle(); }
  FakePlatform& platform() { return fake_platform(handle()); }

  // Optional so that table tests can destroy one application before building the next.
  std::optional<App> app_;
  int setups_ = 0;
  bool prevent_exit_ = false;
  std::vector<std::string> heard_;
};

// Two records are compared: heard_ holds the events the handler got, and the platform's log holds
// what the platform was asked to do. Making windows during setup adds no event, so "ready" stands
// alone.
TEST_F(AppLifeTest, TheFirstActivationRunsTheSetupOnceThenReadyLaterOnesBringTheWindowsForward) {
  build({"main", "second"});
  activated(handle());
  EXPECT_EQ(setups_, 1);
  EXPECT_THAT(heard_, ElementsAre("ready"));
  // Each window is on screen and focused before its web view loads.
  EXPECT_THAT(platform().log, ElementsAre("make main", "present main", "load main https://portal.example/login",
                                          "make second", "present second",
                                          "load second https://portal.example/login"));

  // Both records are emptied so the second activation is judged by its own effects: one event, and
  // a present for each window instead of a make.
  heard_.clear();
  platform().log.clear();
  activated(handle());
  EXPECT_EQ(setups_, 1) << "a second launch makes nothing new";
  EXPECT_THAT(heard_, ElementsAre("reopen visible"));
  EXPECT_THAT(platform().log, ElementsAre("present main", "present second"));
}

// With no labels the setup succeeds without making anything. "ready" still comes, and the second
// activation reports "reopen none" where open windows would have given "reopen visible".
TEST_F(AppLifeTest, ASecondLaunchWithNoWindowOpenOpensNone) {
  build({});
  activated(handle());
  activated(handle());
  EXPECT_THAT(heard_, ElementsAre("ready", "reopen none"));
  EXPECT_THAT(platform().log, IsEmpty());
}

// Uses its own builder because the step in the fixture fails only when a window is refused.
// Building succeeds, since the step has not run yet; the failure appears at activation.
TEST_F(AppLifeTest, AFailedSetupStopsStartUp) {
  Builder builder;
  builder.setup([](AppHandle&) -> Status { return Error{"no window for you"}; });
  auto app = builder.build(settings::app_settings());
  ASSERT_TRUE(app);
  // The death test runs the statement in a child process and matches its stderr, so this process
  // survives. The expected text is a fixed prefix followed by the message of the error returned by
  // the step.
  EXPECT_DEATH(activated(app->handle()), "Failed to setup app: error encountered during setup hook: no window for you");
}

TEST_F(AppLifeTest, LabelsAreUniqueAndARefusedWindowIsNeverMade) {
  build();
  activated(handle());
  platform().log.clear();
  // The URL differs from that of the open window, so the label alone causes the refusal. The empty
  // log below shows that the platform was not asked for anything before the refusal.
  const auto again = handle().create_window(portal_window("main", "https://elsewhere.example/"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "a window labelled main already exists");
  EXPECT_THAT(platform().log, IsEmpty());
  EXPECT_THAT(handle().internals().windows.labels(), ElementsAre("main"));
}

// Each case closes "main" and compares the events with what the platform is then told to do.
// Preventing the exit keeps the application running but does not save the window: it is destroyed
// and its label is gone in all three cases.
TEST_F(AppLifeTest, ClosingTheLastWindowRequestsTheExitWhichTheHandlerMayPrevent) {
  const struct {
    const char* what;
    std::vector<std::string> open;
    bool prevent;
    std::vector<std::string> heard;
    AfterWindowGone after;
  } cases[] = {
      {"the last window", {"main"}, false,
       {"close requested main", "destroyed main", "exit requested"}, AfterWindowGone::exit},
      {"prevented", {"main"}, true, {"close requested main", "destroyed main", "exit requested"},
       AfterWindowGone::keep_running},
      {"another window stays open", {"main", "second"}, false, {"close requested main", "destroyed main"},
       AfterWindowGone::carry_on},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app_.reset();
    heard_.clear();
    build(c.open);
    // Set after build and before the close, in time for the exit request; assigning it in each
    // case also undoes the value of the previous one.
    prevent_exit_ = c.prevent;
    activated(handle());
    // Drops the "ready" of the activation, leaving only what the close causes.
    heard_.clear();
    fake_window(handle(), "main").close();
    EXPECT_EQ(heard_, c.heard);
    // Exactly one decision is expected, as one window goes: exit, keep_running when the handler
    // prevented it, or carry_on while "second" is open.
    EXPECT_THAT(platform().after_gone, ElementsAre(c.after));
    EXPECT_EQ(handle().internals().windows.find("main"), nullptr);
  }
}

TEST_F(AppLifeTest, AfterTheLoopTheHandlerHearsNothingMoreAndTheWindowsGoQuietly) {
  build({"main", "second"});
  activated(handle());
  heard_.clear();
  platform().log.clear();
  // Quit while both windows are open.
  platform().loop = [this] {
    // The function given to the platform stands in for the event loop. Quit belongs to the
    // application and not to a window, hence no label.
    perform_menu_action(handle(), menu::MenuAction::terminate, std::nullopt);
    return 0;
  };
  EXPECT_EQ(app_->run_until_exit(handle().internals().handler), 0);
  // Both windows are destroyed after the quit, yet no "close requested" or "destroyed" is heard
  // for them.
  EXPECT_THAT(heard_, ElementsAre("exit"));
  EXPECT_TRUE(handle().internals().windows.empty());
  // Each page is asked first; this engine cannot ask, so the Quit goes on at once.
  EXPECT_THAT(platform().log,
              ElementsAre("run", "try close main", "try close second", "quit", "destroy main", "destroy second"));
  // The handler captures the test fixture, so the application must have let go of it by the time
  // the run returns.
  EXPECT_FALSE(handle().internals().handler);
}

// Runs a whole life inside the loop function. The handler passed here takes over from the one
// build installed; since both append to heard_, each event would show up twice if both were
// called.
TEST_F(AppLifeTest, RunUntilExitHearsEverythingUntilTheLastWindowGoes) {
  build();
  platform().loop = [this] {
    activated(handle());
    fake_window(handle(), "main").close();
    return 0;
  };
  // This handler leaves the exit request alone, so the exit goes through and "exit" comes last,
  // after the loop function has returned.
  EXPECT_EQ(app_->run_until_exit([this](AppHandle&, RunEvent& event) { heard_.push_back(describe(event)); }), 0);
  EXPECT_THAT(heard_, ElementsAre("ready", "close requested main", "destroyed main", "exit requested", "exit"));
}

// These events only inform the handler: the platform's log stays empty, even when a reopen reports
// no visible windows.
TEST_F(AppLifeTest, ReopenAndOpenedUrlsAreToldAndChangeNothing) {
  build();
  activated(handle());
  heard_.clear();
  platform().log.clear();
  // In both calls the result equals the flag passed in.
  EXPECT_TRUE(reopened(handle(), true));
  EXPECT_FALSE(reopened(handle(), false));
  opened(handle(), {*core::parse_url("https://a.example/x"), *core::parse_url("mailto:a@b.example")});
  // An empty list is still told to the handler, as plain "opened".
  opened(handle(), {});
  EXPECT_THAT(heard_, ElementsAre("reopen visible", "reopen none", "opened https://a.example/x mailto:a@b.example",
                                  "opened"));
  EXPECT_THAT(platform().log, IsEmpty());
}

// All rows run in order against one application, so the order matters. Quit leaves the windows in
// place here, because the fake platform only logs it, and later rows can still use them.
// perform_close then destroys "second", and the rows after it rely on that to show that an action
// for a missing window does nothing.
TEST_F(AppLifeTest, MenuItemsActOnTheirWindowOrTheApplication) {
  using menu::MenuAction;
  const struct {
    MenuAction action;
    std::optional<std::string> window;
    std::vector<std::string> log;
  } cases[] = {
      {MenuAction::about, std::nullopt, {"about"}},
      {MenuAction::hide, std::nullopt, {"minimize main", "minimize second"}},
      {MenuAction::terminate, std::nullopt, {"try close main", "try close second", "quit"}},
      {MenuAction::toggle_full_screen, "second", {"toggle full screen second"}},
      {MenuAction::perform_miniaturize, "main", {"minimize main"}},
      {MenuAction::perform_zoom, "main", {"toggle maximized main"}},
      {MenuAction::undo, "main", {"undo main"}},
      {MenuAction::redo, "main", {"redo main"}},
      {MenuAction::cut, "second", {"cut second"}},
      {MenuAction::copy, "main", {"copy main"}},
      {MenuAction::paste, "main", {"paste main"}},
      {MenuAction::select_all, "main", {"select all main"}},
      {MenuAction::perform_close, "second", {"close second", "try close second", "destroy second"}},
      // The window has gone since.
      {MenuAction::perform_zoom, "second", {}},
      {MenuAction::copy, "second", {}},
      {MenuAction::copy, std::nullopt, {}},
      {MenuAction::none, "main", {}},
  };
  build({"main", "second"});
  activated(handle());
  for (const auto& c : cases) {
    platform().log.clear();
    perform_menu_action(handle(), c.action, c.window);
    // The number and the window are printed on failure because the rows carry no name of their
    // own.
    EXPECT_EQ(platform().log, c.log) << static_cast<int>(c.action) << " in " << c.window.value_or("no window");
  }
}

// What the user, a page and its engine do while windows close and the app
// quits, on pages that can be asked before they are left.
struct LifeStep {
  enum Act {
    close,     // the window's close button
    quit,      // Quit
    agree,     // the engine: the page asked by try_close lets itself go
    alert,     // the page opens an alert
    question,  // the page's question before leaving is shown
    leave,     // its user answers Leave Page
    stay,      // its user answers Stay on Page
  } act;
  // Most steps concern the first window, so {S::close} means "main" and {S::agree, "second"} names
  // the other. Quit ignores the label, but the test still looks it up, so that window must be
  // open.
  const char* label = "main";
};

// Here try_close only asks, and a window goes when its page agrees or its user leaves. The log
// therefore shows who was asked and when the outcome was decided.
TEST_F(AppLifeTest, ClosingAndQuittingAskEachPageFirstAndTheQuestionBeforeLeavingDecides) {
  using S = LifeStep;
  // In the "stays" row, close and question log "close main" and "try close main"; stay calls the
  // close off, so the later agree logs nothing, and the second close logs the same pair again. An
  // open alert skips the asking, so "destroy main" follows the close directly. A question already
  // open is not asked twice: no "try close" appears, and its answer settles the close. Quit waits
  // for every page it asked, and one stay cancels it for all.
  const struct {
    const char* what;
    std::vector<LifeStep> steps;
    std::vector<std::string> log;
  } cases[] = {
      {"a page that lets itself go", {{S::close}, {S::agree}}, {"close main", "try close main", "destroy main"}},
      {"a page that asks, and its user leaves",
       {{S::close}, {S::question}, {S::leave}},
       {"close main", "try close main", "destroy main"}},
      {"a page that asks, and its user stays; closing again asks again",
       {{S::close}, {S::question}, {S::stay}, {S::agree}, {S::close}},
       {"close main", "try close main", "close main", "try close main"}},
      {"the page's own window.close, unasked", {{S::agree}}, {}},
      {"an alert open: the window closes at once", {{S::alert}, {S::close}}, {"close main", "destroy main"}},
      {"the question of a link open: it answers the close too, leave",
       {{S::question}, {S::close}, {S::leave}},
       {"close main", "destroy main"}},
      {"the question of a link open: it answers the close too, stay",
       {{S::question}, {S::close}, {S::stay}},
       {"close main"}},
      {"Quit waits for every page",
       {{S::quit}, {S::agree, "second"}, {S::agree}},
       {"try close main", "try close second", "quit"}},
      {"Quit with a page whose user leaves",
       {{S::quit}, {S::question}, {S::agree, "second"}, {S::leave}},
       {"try close main", "try close second", "quit"}},
      {"Quit called off by a page whose user stays; the other page's answer closes nothing",
       {{S::quit}, {S::question}, {S::stay}, {S::agree, "second"}},
       {"try close main", "try close second"}},
      {"Quit with an alert open asks only the other page",
       {{S::alert}, {S::quit}, {S::agree, "second"}},
       {"try close second", "quit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Steps close windows and leave questions pending, so each case starts from a new application.
    app_.reset();
    build({"main", "second"});
    activated(handle());
    // Web views exist only after the activation, so the flag is set here. Without it a close would
    // go ahead at once, as in the menu test.
    for (const char* label : {"main", "second"}) fake_web_view(handle(), label).pages_can_be_asked = true;
    platform().log.clear();
    // A fixed time keeps the dialogs independent of the real clock.
    const DialogBound::Clock::time_point now{};
    for (const auto& step : c.steps) {
      // Looked up again for each step, since an earlier one may have destroyed the window; the
      // check below guards the dereference.
      const auto web_view = handle().internals().windows.web_view(step.label);
      ASSERT_TRUE(web_view) << step.label;
      switch (step.act) {
        case S::close: fake_window(handle(), step.label).close(); break;
        case S::quit: perform_menu_action(handle(), menu::MenuAction::terminate, std::nullopt); break;
        case S::agree: web_view->page_agreed_to_close(); break;
        case S::alert:
          // Stops the case if the dialog was not shown, because the steps that follow would then
          // have nothing to act on.
          ASSERT_TRUE(web_view->dialog_asked(DialogKind::alert, "hi", "", "https://p.example/", now));
          break;
        case S::question:
          ASSERT_TRUE(web_view->dialog_asked(DialogKind::before_unload, "", "", "https://p.example/", now));
          break;
        case S::leave: web_view->dialog_answered(true, now); break;
        case S::stay: web_view->dialog_answered(false, now); break;
      }
    }
    EXPECT_EQ(platform().log, c.log);
  }
}

// Time is passed in by hand, so the bound is reached without sleeping. stderr is captured from
// before the first dialog to the end, to count the reports.
TEST_F(AppLifeTest, APageReachingTheDialogBoundIsToldOnceAndANewPageIsShownItsDialogsAgain) {
  build();
  activated(handle());
  const auto web_view = handle().internals().windows.web_view("main");
  DialogBound::Clock::time_point now{};
  ::testing::internal::CaptureStderr();
  int shown = 0;
  for (int i = 0; i < 10; ++i) {
    // A refused dialog gives an empty result and is skipped without an answer, as none is open.
    // The clock moves 200 ms only for those shown.
    if (!web_view->dialog_asked(DialogKind::confirm, "Again?", "", "https://portal.example/", now)) continue;
    ++shown;
    now += std::chrono::milliseconds(200);
    web_view->dialog_answered(true, now);
  }
  EXPECT_EQ(shown, DialogBound::MaxInSuccession);
  // The question before leaving is still asked.
  EXPECT_TRUE(web_view->dialog_asked(DialogKind::before_unload, "", "", "https://portal.example/", now));
  // One at a time.
  EXPECT_FALSE(web_view->dialog_asked(DialogKind::before_unload, "", "", "https://portal.example/", now));
  // The open question must be answered first, since a second dialog is refused while one is
  // showing.
  web_view->dialog_answered(true, now);
  web_view->page_committed("https://portal.example/next");
  EXPECT_EQ(web_view->dialog_asked(DialogKind::alert, "Welcome", "", "https://portal.example/next", now),
            (DialogContent{.heading = "portal.example says", .message = "Welcome", .accept = "OK"}));
  // Comparing the whole captured text proves a single report, however many dialogs were refused.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrova: " + std::string(DialogBound::Report) + "\n");
}

// The name passed in reaches only the About item; the title of the first submenu comes from the
// settings. The ampersand has to come through unchanged.
TEST(MenuBarModel, TheSettingsNameTheMenuAndTheAboutPanelShowsNameAndVersionOnly) {
  const auto model = menu_bar_model(settings::app_settings(), "Kestrova & Co");
  ASSERT_EQ(model.menu.submenus.size(), 6u);
  EXPECT_EQ(model.menu.submenus.front().title, "Kestrova");
  EXPECT_EQ(model.menu.submenus.front().items.front().title, "About Kestrova & Co");
  // Only two fields are set, so the comparison also requires each other compared field to keep its
  // default.
  menu::AboutPanelInfo about;
  about.name = "Kestrova";
  about.version = "0.1.0";
  EXPECT_EQ(model.about, about);
  // Without a name the title is "About" alone, with no trailing space.
  EXPECT_EQ(menu_bar_model(settings::app_settings(), std::nullopt).menu.submenus.front().items.front().title,
            "About");
}

// Checks that the host turns labels into the right windows, passes platform facts on, and answers
// with an error when a label is unknown.
TEST_F(AppLifeTest, ThePageHostFindsWindowsByLabel) {
  build({"main", "second"});
  activated(handle());
  platform().screens = {MonitorInfo{.name = "one", .area = {0, 0, 1920, 1080}, .primary = true}};
  platform().cursor = Point{12, 34};
  fake_window(handle(), "second").shown.title = "Second";
  AppPageHost host(handle());
  // Scripts wait for a web view's first page.
  handle().internals().windows.web_view("main")->page_committed("https://portal.example/login");
  // Cleared after the page is committed, so the log compared below holds only what the host's own
  // calls caused.
  platform().log.clear();

  EXPECT_THAT(host.window_labels(), ElementsAre("main", "second"));
  ASSERT_TRUE(host.window_info("second"));
  EXPECT_EQ(host.window_info("second")->title, "Second");
  EXPECT_FALSE(host.window_info("third"));
  EXPECT_EQ(host.monitors(), platform().screens);
  EXPECT_EQ(host.cursor_position(), (Point{12, 34}));
  EXPECT_TRUE(host.toggle_maximize("main"));
  EXPECT_TRUE(host.start_dragging("second"));
  host.run_script("main", "1 + 1");
  EXPECT_THAT(platform().log, ElementsAre("toggle maximized main", "drag second", "script main"));
  EXPECT_THAT(fake_web_view(handle(), "main").scripts, ElementsAre("1 + 1"));

  std::vector<Reply> printed;
  // Printing answers later through the callback. Two requests for one window are left open
  // together to show that each keeps its own reply.
  host.print("main", [&](Reply reply) { printed.push_back(std::move(reply)); });
  host.print("main", [&](Reply reply) { printed.push_back(std::move(reply)); });
  // Guards the indexing below, where the test plays the engine and finishes the prints itself.
  ASSERT_EQ(fake_web_view(handle(), "main").prints.size(), 2u);
  // Ok becomes a success reply holding null, and the error on the next line a failure reply with
  // its message.
  fake_web_view(handle(), "main").prints[0](Ok{});
  fake_web_view(handle(), "main").prints[1](Error{"the page cannot be printed"});

  const auto dropped = host.toggle_maximize("third");
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().message, "window not found: third");
  EXPECT_EQ(host.start_dragging("third").error().message, "window not found: third");
  // Nothing can finish a print for a missing window, so the failure reply comes during the call
  // and stands third in the list.
  host.print("third", [&](Reply reply) { printed.push_back(std::move(reply)); });
  EXPECT_EQ(printed, (std::vector<Reply>{Reply::success(nullptr), Reply::failure("the page cannot be printed"),
                                          Reply::failure("webview not found: third")}));
  // run_script has no result to check here; the call only has to return normally for an unknown
  // label.
  host.run_script("third", "lost");
}

}  // namespace
}  // namespace kestrova::shell
