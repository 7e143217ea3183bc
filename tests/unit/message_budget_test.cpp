#include "shell/bridge/message_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/bridge/page_request.h"

namespace kestrova::shell {
namespace {

using namespace std::chrono_literals;

// `times` messages of `length` code units each, at `at` after the start.
struct Step {
  std::chrono::milliseconds at;
  std::size_t length;
  int times;
  int admitted;
};

TEST(MessageBudget, AdmitsASecondsWorthAtOnceAndRefillsAtTheRate) {
  constexpr int Messages = MessagesPerSecond;
  constexpr std::size_t Largest = MaxPageRequestBytes;
  const struct {
    std::string name;
    std::vector<Step> steps;
  } cases[] = {
      {"a second's worth of messages at once, no more", {{0ms, 10, Messages + 1, Messages}}},
      {"one more for each share of the rate that passes",
       {{0ms, 10, Messages, Messages}, {1ms, 10, 1, 0}, {5ms, 10, 2, 1}, {505ms, 10, Messages, Messages / 2}}},
      {"a quiet page may send a second's worth, never more",
       {{0ms, 10, Messages, Messages}, {10s, 10, Messages + 1, Messages}}},
      {"four of the largest messages a second", {{0ms, Largest, 5, 4}, {250ms, Largest, 2, 1}}},
      {"one refused for its length takes nothing", {{0ms, Largest, 5, 4}, {0ms, 0, Messages, Messages - 4}}},
      {"what is unread costs a message only", {{0ms, 0, Messages + 1, Messages}}},
      {"a message longer than a second's worth needs all of it",
       {{0ms, MessageLengthPerSecond + 1, 1, 1}, {1s, 1, 1, 1}, {1s, MessageLengthPerSecond, 1, 0}}},
      {"a clock going back brings nothing", {{10ms, 10, Messages, Messages}, {0ms, 10, 1, 0}}},
  };
  const MessageBudget::Clock::time_point start{};
  for (const auto& c : cases) {
    MessageBudget budget;
    ::testing::internal::CaptureStderr();
    for (const auto& step : c.steps) {
      int admitted = 0;
      for (int i = 0; i < step.times; ++i) admitted += budget.admit(step.length, start + step.at) ? 1 : 0;
      EXPECT_EQ(admitted, step.admitted) << c.name << " at " << step.at.count() << " ms";
    }
    ::testing::internal::GetCapturedStderr();
  }
}

TEST(MessageBudget, SaysOnceASecondThatItDrops) {
  MessageBudget budget;
  const MessageBudget::Clock::time_point start{};
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < static_cast<int>(MessagesPerSecond) + 50; ++i) budget.admit(1, start);
  for (int i = 0; i < static_cast<int>(MessagesPerSecond) + 50; ++i) budget.admit(1, start + 1s);
  const std::string notice = "kestrova: dropped a script message from a page that sends more than the bridge "
                             "handles in a second";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), notice + "\n" + notice + " (49 more held back)\n");
}

}  // namespace
}  // namespace kestrova::shell
