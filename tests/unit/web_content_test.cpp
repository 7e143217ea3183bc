#include "shell/web_view/web_content.h"

#include <gtest/gtest.h>

namespace kestrova::shell {
namespace {

TEST(Navigation, AddressesThatDoNotParseAreRefusedWithoutAskingTheWindow) {
  const struct {
    std::string_view address;
    bool has_handler;
    bool handler_allows;
    bool allowed;
    bool asked;
  } cases[] = {
      {"https://portal.kestrova.health/home", true, true, true, true},
      {"https://other.example/", true, false, false, true},
      {"about:blank", true, false, false, true},
      {"https://other.example/", false, false, true, false},
      {"", true, true, false, false},
      {"http://[::1", true, true, false, false},
      {"https://exa mple.com/", true, true, false, false},
      {"no scheme at all", true, true, false, false},
      {"http://[::1", false, false, false, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    NavigationHandler handler;
    if (c.has_handler) {
      handler = [&](const core::Url& url) {
        asked.push_back(url.href());
        return c.handler_allows;
      };
    }
    EXPECT_EQ(decide_navigation(c.address, handler), c.allowed) << c.address;
    EXPECT_EQ(asked, c.asked ? std::vector<std::string>{core::parse_url(c.address)->href()}
                             : std::vector<std::string>{})
        << c.address;
  }
}

TEST(Responses, ShownWhenTheEngineCanShowThemAndNeverSaved) {
  EXPECT_EQ(response_answer(true), ResponseAnswer::show);
  EXPECT_EQ(response_answer(false), ResponseAnswer::fail_load);
}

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
    PageLoadTracker tracker;
    int index = 0;
    for (const auto& [notice, expected] : c.notices) {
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
