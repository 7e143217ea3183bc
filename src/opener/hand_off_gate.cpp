/*
 * Counts launchers and remembers recent targets: admit takes a place, and finished, owed once per
 * ended launcher, passes that place on or frees it.
 */
#include "opener/hand_off_gate.h"

#include <algorithm>

namespace kestrova::opener {

HandOffGate::Admission HandOffGate::admit(std::string_view target, Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front().first >= limits_.repeat) recent_.pop_front();
  if (std::any_of(recent_.begin(), recent_.end(), [&](const auto& seen) { return seen.second == target; })) {
    return Admission::repeat;
  }
  Admission admission;
  if (running_ < limits_.running) {
    ++running_;
    admission = Admission::start;
  } else if (waiting_ < limits_.waiting) {
    ++waiting_;
    admission = Admission::wait;
  } else {
    // A dropped target is not remembered, so it can be asked for again at once.
    return Admission::drop;
  }
  recent_.emplace_back(now, target);
  return admission;
}

bool HandOffGate::finished() {
  if (waiting_ > 0) {
    // running_ stays as it is, because the waiting hand-off takes over the ended launcher's place.
    --waiting_;
    return true;
  }
  if (running_ > 0) --running_;
  return false;
}

}  // namespace kestrova::opener
