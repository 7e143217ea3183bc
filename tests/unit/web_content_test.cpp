/*
 * Checks the web view's decisions that can be tested without a window or an engine: plain values
 * go in, and the answer is compared with an expected one, mostly from a table. For a navigation,
 * the address is parsed first and then put to the window's handler. Where the engine does not name
 * the frame, it is worked out from the address on show or from the answer to a probe script.
 * Responses, file choosers and permissions are fixed mappings from input to answer. The page load
 * tracker depends on the calls made before, so its notices are played in order.
 */
#include "shell/web_view/web_content.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::shell {
namespace {

TEST(Navigation, AddressesThatDoNotParseAreRefusedWithoutAskingTheWindow) {
  using Act = NavigationAnswer::Act;
  const struct {
    std::string_view address;
    bool has_handler;
    Act handler_answer;
    Act answer;
    // True means that the handler runs exactly once, false that it does not run at all.
    bool asked;
  } cases[] = {
      {"https://portal.kestrova.health/home", true, Act::load, Act::load, true},
      {"https://other.example/", true, Act::refuse, Act::refuse, true},
      {"http://portal.kestrova.health/", true, Act::load_in_window, Act::load_in_window, true},
      {"https://other.example/", true, Act::ask_frame, Act::ask_frame, true},
      {"about:blank", true, Act::refuse, Act::refuse, true},
      {"https://other.example/", false, Act::refuse, Act::load, false},
      {"", true, Act::load, Act::refuse, false},
      {"http://[::1", true, Act::load, Act::refuse, false},
      {"https://exa mple.com/", true, Act::load, Act::refuse, false},
      {"no scheme at all", true, Act::load, Act::refuse, false},
      {"http://[::1", false, Act::refuse, Act::refuse, false},
  };
  for (const auto& c : cases) {
    std::vector<NavigationRequest> asked;
    NavigationHandler handler;
    // Otherwise the handler stays empty, which is the case of a window without a rule.
    if (c.has_handler) {
      handler = [&](const NavigationRequest& request) {
        asked.push_back(request);
        return NavigationAnswer{.act = c.handler_answer};
      };
    }
    const auto answer =
        decide_navigation(c.address, NavigationTarget::subframe, NavigationInitiator::user_link, handler);
    EXPECT_EQ(answer.act, c.answer) << c.address;
    // Stops the test on a wrong count, because asked[0] is read below and would be out of range in
    // an empty list.
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u) << c.address;
    if (c.asked) {
      // The handler is told what the engine told.
      EXPECT_EQ(asked[0].url.href(), core::parse_url(c.address)->href());
      EXPECT_EQ(asked[0].target, NavigationTarget::subframe);
      EXPECT_EQ(asked[0].initiator, NavigationInitiator::user_link);
    }
  }
}

// The main frame is the answer where two things hold together: a load is under way, and the
// address on show equals the one being decided. The same address without a load, or a load while
// another address is shown, gives some_frame.
TEST(Navigation, TheMainFramesOwnLoadsAreToldApartWhereTheEngineDoesNotSayWhichFrame) {
  const struct {
    std::string_view address;
    bool loading;
    std::string_view shown;
    NavigationTarget target;
  } cases[] = {
      // The web view's own load, and a redirect of the page it loads: it
      // shows the address before the decision.
      {"https://portal.example/next", true, "https://portal.example/next", NavigationTarget::main_frame},
      // The page's links, scripts and frames, while it is shown or loading.
      {"https://portal.example/next", false, "https://portal.example/next", NavigationTarget::some_frame},
      {"https://other.example/", true, "https://portal.example/", NavigationTarget::some_frame},
      {"https://other.example/", false, "https://portal.example/", NavigationTarget::some_frame},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_of_navigation(c.address, c.loading, c.shown), c.target) << c.address << " " << c.loading;
  }
}

// The answer has one character for each navigation asked about, "1" for a subframe and "0" for the
// main frame, so "0110" for 4 gives main, sub, sub, main. A wrong length or a strange character
// spoils the whole answer: "1x" for 2 gives two empty entries, although its first character is
// good.
TEST(Navigation, EachProbedNavigationGetsItsFrameFromAWholeAnswerAndNoneFromAnyOther) {
  using Frames = std::vector<std::optional<NavigationTarget>>;
  constexpr auto sub = NavigationTarget::subframe;
  constexpr auto main = NavigationTarget::main_frame;
  const struct {
    std::optional<std::string_view> answer;
    // With zero asked, an empty string is a whole answer and gives an empty list. It is not the
    // same as no answer.
    std::size_t asked;
    Frames frames;
  } cases[] = {
      {"1", 1, {sub}},
      {"0", 1, {main}},
      {"0110", 4, {main, sub, sub, main}},
      {"", 0, {}},
      // No answer (the page went, the script failed), or one that is not
      // the script's: every navigation asked about is refused.
      {std::nullopt, 2, {std::nullopt, std::nullopt}},
      {"1", 2, {std::nullopt, std::nullopt}},
      {"101", 2, {std::nullopt, std::nullopt}},
      {"1x", 2, {std::nullopt, std::nullopt}},
      {"true", 1, {std::nullopt}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(probed_frames(c.answer, c.asked), c.frames) << c.answer.value_or("(none)") << " " << c.asked;
  }
}

TEST(Navigation, TheFrameOwnerScriptCarriesEveryAddressAsAStringLiteralInOrder) {
  // A double quote would end the string literal early, so it must come back with a backslash. The
  // single quote and the closing tag are expected unchanged.
  const std::string script =
      frame_owner_script({"https://other.example/a'b\"c</script>\u2028", "https://other.example/second"});
  const auto first = script.find(R"("https://other.example/a'b\"c</script>)");
  EXPECT_NE(first, std::string::npos) << script;
  EXPECT_GT(script.find(R"("https://other.example/second")"), first) << script;
  // The script is one arrow function called on the spot, so it evaluates to that function's result
  // and leaves no names in the page's global scope.
  EXPECT_TRUE(script.starts_with("(() => {")) << script;
  EXPECT_TRUE(script.ends_with("})()")) << script;
}

TEST(Responses, ShownWhenTheEngineCanShowThemAndNeverSaved) {
  EXPECT_EQ(response_answer(true), ResponseAnswer::show);
  EXPECT_EQ(response_answer(false), ResponseAnswer::fail_load);
}

// choose_files stays true for a directory input as well: folders are added to what can be chosen
// and do not replace files.
TEST(FileChooser, FollowsTheInputWithNoTypeFilter) {
  const struct {
    bool multiple;
    bool directories;
    FileChooserOptions expected;
  } cases[] = {
      {false, false, {.choose_files = true, .multiple = false, .folders = false, .filter_by_type = false}},
      {true, false, {.choose_files = true, .multiple = true, .folders = false, .filter_by_type = false}},
      {false, true, {.choose_files = true, .multiple = false, .folders = true, .filter_by_type = false}},
      {true, true, {.choose_files = true, .multiple = true, .folders = true, .filter_by_type = false}},
  };
  for (const auto& c : cases) {
    // The flags print as two digits, so "10" names the row with multiple but without directories.
    EXPECT_EQ(file_chooser_options(c.multiple, c.directories), c.expected) << c.multiple << c.directories;
  }
}

TEST(Permissions, CameraAndMicrophoneGrantedOthersLeftToTheEngine) {
  const struct {
    PermissionKind kind;
    PermissionAnswer expected;
  } cases[] = {
      {PermissionKind::camera, PermissionAnswer::grant},
      {PermissionKind::microphone, PermissionAnswer::grant},
      {PermissionKind::camera_and_microphone, PermissionAnswer::grant},
      {PermissionKind::screen_capture, PermissionAnswer::engine_default},
      {PermissionKind::other, PermissionAnswer::engine_default},
  };
  for (const auto& c : cases) EXPECT_EQ(permission_answer(c.kind), c.expected) << static_cast<int>(c.kind);
}

// A finish is told if the load committed and no failure came since. A failure silences the finish
// after it, and the next commit starts afresh. A second finish in a row gives nothing.
TEST(PageLoadTracker, StartedOnCommitFinishedOnlyWithoutFailure) {
  enum Notice { commit, fail, finish };
  using Phase = std::optional<PageLoadPhase>;
  const struct {
    const char* what;
    std::vector<std::pair<Notice, Phase>> notices;
  } cases[] = {
      {"a page loads", {{commit, PageLoadPhase::started}, {finish, PageLoadPhase::finished}}},
      {"fails before commit", {{fail, std::nullopt}, {finish, std::nullopt}}},
      {"fails after commit", {{commit, PageLoadPhase::started}, {fail, std::nullopt}, {finish, std::nullopt}}},
      {"a failure does not spoil the next load",
       {{fail, std::nullopt},
        {finish, std::nullopt},
        {commit, PageLoadPhase::started},
        {finish, PageLoadPhase::finished}}},
      {"a cancelled page, then the next one",
       {{commit, PageLoadPhase::started},
        {fail, std::nullopt},
        {commit, PageLoadPhase::started},
        {finish, PageLoadPhase::finished}}},
      {"finished twice is told once", {{commit, PageLoadPhase::started}, {finish, PageLoadPhase::finished}, {finish, std::nullopt}}},
  };
  for (const auto& c : cases) {
    // The tracker remembers earlier notices, so a case must not inherit one from the case before.
    PageLoadTracker tracker;
    int index = 0;
    for (const auto& [notice, expected] : c.notices) {
      // failed() hands nothing back, so got stays empty for it and matches the std::nullopt in the
      // table.
      Phase got;
      if (notice == commit) got = tracker.committed();
      if (notice == fail) tracker.failed();
      if (notice == finish) got = tracker.finished();
      EXPECT_EQ(got, expected) << c.what << ", notice " << index++;
    }
  }
}

}  // namespace
}  // namespace kestrova::shell
