// How many hand-offs to the desktop run at once, and which are let through:
// a page can ask for them at any rate (frames, redirects, navigation loops),
// each one a launcher process and, behind it, a browser tab or a mail window.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrova::opener {

class HandOffGate {
 public:
  using Clock = std::chrono::steady_clock;

  // Who wants a hand-off.
  enum class Asker {
    user,  // the user's own action: a click on a link, a button, a form
    page,  // the page by itself: a redirect, a timer, a script
  };

  struct Limits {
    std::size_t running;     // launchers that run at once
    std::size_t waiting;     // hand-offs of each asker that wait for one of them
    Clock::duration repeat;  // how long a target handed off is not handed off again
    // What the page gets by itself: this many at once, then one per refill.
    std::size_t page_burst;
    Clock::duration page_refill;
  };
  // A few at once, as a user's own clicks never come faster; a repeat within
  // two seconds is a page's loop or a double click, not a new wish. A page
  // that hands off by itself does so for a redirect to a payment or sign-in
  // site, one at a time: three at once and three a minute cover a user going
  // through such a step again and again, and are as many browser tabs as a
  // page can open without the user.
  static constexpr Limits DefaultLimits{4, 8, std::chrono::seconds(2), 3, std::chrono::seconds(20)};

  enum class Admission {
    start,        // a launcher starts now
    wait,         // it starts when a running one has ended
    repeat,       // the same target is already handed off: nothing to do
    drop,         // too many at once: let go
    budget_spent,  // the page has just used up what it gets by itself: let go, and say so
    over_budget,   // and it asks for more: let go
  };

  explicit HandOffGate(Limits limits = DefaultLimits) : limits_(limits), page_tokens_(limits.page_burst) {}

  const Limits& limits() const { return limits_; }

  // Decides a hand-off of `target` for `asker` at `now`, and counts it as
  // running or waiting. The user's hand-offs never wait for, or are let go
  // because of, the page's own. Once the page's budget is used up, its
  // hand-offs are budget_spent once, then over_budget until the budget has
  // filled up again (the page has stopped by then).
  Admission admit(std::string_view target, Asker asker, Clock::time_point now);
  // A launcher ended: the asker of the waiting hand-off that starts in its
  // place, the user's first; nothing when none waits.
  std::optional<Asker> finished();

 private:
  // Adds what the page has earned since the last refill.
  void refill(Clock::time_point now);
  std::size_t& waiting_of(Asker asker) { return asker == Asker::user ? waiting_user_ : waiting_page_; }

  Limits limits_;
  std::size_t running_ = 0;
  std::size_t waiting_user_ = 0;
  std::size_t waiting_page_ = 0;
  std::size_t page_tokens_;
  Clock::time_point refilled_at_{};
  bool spent_told_ = false;
  // Targets started or waiting, by when they were asked for, oldest first.
  std::deque<std::pair<Clock::time_point, std::string>> recent_;
};

}  // namespace kestrova::opener
