/*
 * Plays scripted sequences of presses, releases and drag requests against WindowDragPress and
 * checks what each request yields and which releases are to be reported. Every case is a list of
 * Step variants run in order on a fresh object, so state carries from step to step but not from
 * case to case. Press and ReleaseTold only move that state on; Release and Take also hold the
 * expected result.
 */
#include "shell/window/window_drag.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace kestrova::shell {
namespace {

// The payload WindowDragPress is instantiated with. Its number serves as identity: after presses 1
// and 2, a take must give 2.
struct Press {
  int number;
};
struct Release {
  // Whether the page is to hear of it.
  bool told = true;
};
struct Take {
  bool primary_held = true;
  // The press it must give, or the refusal's text.
  std::variant<int, std::string> answer;
};
// The drag from the press taken started, and the page heard of its release.
struct ReleaseTold {};
using Step = std::variant<Press, Release, Take, ReleaseTold>;

// Compared whole with error().message, so a rewording in the implementation has to be repeated
// here.
const std::string NoPress = "no press to drag the window from";
const std::string NotHeld = "the primary button is not held";

TEST(WindowDragPress, DragsFromTheLastPressStillHeldOnceAndTellsItsReleaseOnce) {
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"a request with no press is refused", {Take{true, NoPress}}},
      {"a request during a press drags from it", {Press{1}, Take{true, 1}}},
      {"the latest press is the one", {Press{1}, Press{2}, Take{true, 2}}},
      {"a released press is gone", {Press{1}, Release{}, Take{true, NoPress}}},
      {"a press starts one drag only: its release may never be reported",
       {Press{1}, Take{true, 1}, Take{true, NoPress}}},
      {"a press whose release went unseen is refused, and used up",
       {Press{1}, Take{false, NotHeld}, Take{true, NoPress}}},
      {"a new press after a drag drags again", {Press{1}, Take{true, 1}, Press{2}, Take{true, 2}}},
      {"a release with no press changes nothing", {Release{}, Press{3}, Take{true, 3}}},
      {"a dragged press's release, told when the drag started, is not told again",
       {Press{1}, Take{true, 1}, ReleaseTold{}, Release{false}}},
      {"only that release: the next one is told", {Press{1}, Take{true, 1}, ReleaseTold{}, Release{false}, Release{}}},
      {"a dragged press whose release never comes: the next press's is told",
       {Press{1}, Take{true, 1}, ReleaseTold{}, Press{2}, Release{}}},
      {"the release of a press whose drag was refused is told",
       {Press{1}, Take{false, NotHeld}, Release{}}},
  };
  for (const auto& c : cases) {
    WindowDragPress<Press> drag;
    int index = 0;
    for (const Step& step : c.steps) {
      if (const auto* press = std::get_if<Press>(&step)) drag.pressed(*press);
      if (const auto* release = std::get_if<Release>(&step)) {
        EXPECT_EQ(drag.released(), release->told) << c.what << ", step " << index;
      }
      if (std::holds_alternative<ReleaseTold>(step)) drag.release_told();
      if (const auto* take = std::get_if<Take>(&step)) {
        // Called once per step, because a take uses up the press even when it is refused: a second
        // call would give NoPress.
        const Result<Press> taken = drag.take(take->primary_held);
        if (const auto* number = std::get_if<int>(&take->answer)) {
          // ASSERT, since the next line dereferences the result. It leaves the whole test, so
          // later cases do not run.
          ASSERT_TRUE(taken) << c.what << ", step " << index << ": " << taken.error().message;
          EXPECT_EQ(taken->number, *number) << c.what << ", step " << index;
        } else {
          ASSERT_FALSE(taken) << c.what << ", step " << index;
          EXPECT_EQ(taken.error().message, std::get<std::string>(take->answer)) << c.what << ", step " << index;
        }
      }
      ++index;
    }
  }
}

}  // namespace
}  // namespace kestrova::shell
