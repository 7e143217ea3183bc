/*
 * Passes each request through the recent-target list, then the slot and queue counts, and for a
 * page's own request a token budget last, so a repeat or a drop costs no token. Waiting hand-offs
 * are kept as counts per asker, and finished either passes the freed slot to one of them or gives
 * it back.
 */
#include "opener/hand_off_gate.h"

#include <algorithm>
#include <utility>

namespace kestrova::opener {

void HandOffGate::refill(Clock::time_point now) {
  if (page_tokens_ < limits_.page_burst && now > refilled_at_ && limits_.page_refill > Clock::duration::zero()) {
    const auto earned = static_cast<std::size_t>((now - refilled_at_) / limits_.page_refill);
    page_tokens_ = std::min(limits_.page_burst, page_tokens_ + earned);
    // Moves on by whole intervals only, keeping the remainder: with a 20 s refill, 50 s earn two
    // tokens and 10 s still count.
    refilled_at_ += limits_.page_refill * static_cast<Clock::rep>(earned);
  }
  // A full budget earns nothing more; the next one spent starts the clock.
  if (page_tokens_ >= limits_.page_burst) {
    refilled_at_ = now;
    spent_told_ = false;
  }
}

HandOffGate::Admission HandOffGate::admit(std::string_view target, Asker asker, Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front().first >= limits_.repeat) recent_.pop_front();
  if (std::any_of(recent_.begin(), recent_.end(), [&](const auto& seen) { return seen.second == target; })) {
    return Admission::repeat;
  }
  std::size_t& waiting = waiting_of(asker);
  const bool can_start = running_ < limits_.running;
  if (!can_start && waiting >= limits_.waiting) return Admission::drop;
  if (asker == Asker::page) {
    refill(now);
    if (page_tokens_ == 0) return std::exchange(spent_told_, true) ? Admission::over_budget : Admission::budget_spent;
    --page_tokens_;
  }
  recent_.emplace_back(now, target);
  if (can_start) {
    ++running_;
    return Admission::start;
  }
  ++waiting;
  return Admission::wait;
}

std::optional<HandOffGate::Asker> HandOffGate::finished() {
  for (const Asker asker : {Asker::user, Asker::page}) {
    std::size_t& waiting = waiting_of(asker);
    if (waiting > 0) {
      --waiting;
      // running_ stays as it is, since the waiting hand-off takes over the slot.
      return asker;
    }
  }
  if (running_ > 0) --running_;
  return std::nullopt;
}

}  // namespace kestrova::opener
