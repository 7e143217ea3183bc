#include "shell/bridge/message_budget.h"

#include <algorithm>

#include "core/report.h"

namespace kestrova::shell {

bool MessageBudget::admit(std::size_t length, Clock::time_point now) {
  if (last_) {
    // Scale nanoseconds make a second, so a wait in nanoseconds times a rate
    // per second is the credit it brings, in billionths.
    const auto waited = std::clamp<std::int64_t>(std::chrono::nanoseconds(now - *last_).count(), 0, Scale);
    messages_ = std::min(FullMessages, messages_ + waited * static_cast<std::int64_t>(MessagesPerSecond));
    length_ = std::min(FullLength, length_ + waited * static_cast<std::int64_t>(MessageLengthPerSecond));
  }
  last_ = now;
  // A message longer than a second's worth needs all of it (and the product
  // cannot overflow).
  const auto wanted = static_cast<std::int64_t>(std::min(length, MessageLengthPerSecond)) * Scale;
  if (messages_ >= Scale && length_ >= wanted) {
    messages_ -= Scale;
    length_ -= wanted;
    return true;
  }
  const auto line = notices_.admit(
      "dropped a script message from a page that sends more than the bridge handles in a second", now);
  if (line) core::report(*line);
  return false;
}

}  // namespace kestrova::shell
