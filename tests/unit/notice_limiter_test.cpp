/*
 * Runs one limiter along a fixed timeline of made-up times and checks the line returned at each
 * step.
 */
#include "core/notice_limiter.h"

#include <gtest/gtest.h>

namespace kestrova::core {
namespace {

using namespace std::chrono_literals;

TEST(NoticeLimiter, LetsOneLineThroughPerIntervalAndCountsTheRestIntoTheNext) {
  const NoticeLimiter::Clock::time_point start{};
  const struct {
    std::chrono::milliseconds at;
    std::optional<std::string> line;
  } steps[] = {
      {0ms, "dropped"},
      {1ms, std::nullopt},
      {999ms, std::nullopt},
      {1000ms, "dropped (2 more held back)"},
      {1500ms, std::nullopt},
      {5000ms, "dropped (1 more held back)"},
      {6000ms, "dropped"},
  };
  // One limiter serves the whole table, so the steps' order matters: the refusals at 1 ms and 999
  // ms are the 2 reported at 1000 ms.
  NoticeLimiter limiter(1s);
  for (const auto& step : steps) {
    EXPECT_EQ(limiter.admit("dropped", start + step.at), step.line) << step.at.count() << " ms";
  }
}

}  // namespace
}  // namespace kestrova::core
