/*
 * Limits how often a notice passes: the first one does, and the interval runs from the last one
 * that passed.
 */
#include "core/notice_limiter.h"

namespace kestrova::core {

std::optional<std::string> NoticeLimiter::admit(std::string_view notice, Clock::time_point now) {
  if (last_ && now - *last_ < interval_) {
    ++held_back_;
    return std::nullopt;
  }
  last_ = now;
  std::string line(notice);
  if (held_back_ > 0) line += " (" + std::to_string(held_back_) + " more held back)";
  held_back_ = 0;
  return line;
}

}  // namespace kestrova::core
