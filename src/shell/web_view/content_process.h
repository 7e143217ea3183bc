// What a web view does when the engine's process for its page ends: the
// page comes back, and a page that keeps ending its process gets a notice
// with a way back instead of an endless round of reloads.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/url.h"

namespace kestrova::shell {

// Why the content process ended, as far as the engine tells.
enum class ProcessEnd {
  crashed,
  memory_limit,   // the engine ended it for using too much memory
  ended_by_host,  // the application ended it, quitting for one: not a crash
  unexplained,    // the engine gives no reason (WKWebView)
};

// What the web view does about it.
struct ProcessEndAnswer {
  enum class Act { nothing, reload, show_notice };
  Act act = Act::nothing;
  // reload: the page to load; show_notice: the page the notice's link loads.
  std::optional<core::Url> address;
  // The one line for standard error; empty when nothing is done.
  std::string report;
  friend bool operator==(const ProcessEndAnswer&, const ProcessEndAnswer&) = default;
};

// One web view's recoveries. A crash or a memory kill reloads the page the
// web view showed when it was a page of the start page's site (same host,
// http or https), else the start page; either way the load goes through the
// window's navigation rule like any other. After MaxReloads automatic
// reloads within ReloadWindow, the next end shows the notice instead. Main
// thread only.
class ContentProcessRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  // One end is an accident (the out-of-memory killer, a crash); a second
  // soon after can still be the machine's short memory; a third within a
  // minute means the page brings its process down itself, and more reloads
  // would only repeat that and keep the user from a page that answers. A
  // minute is far more than a page takes to load and end again, so a loop
  // cannot slip under the limit, while a user who works on for minutes
  // after a crash gets the full allowance back.
  static constexpr int MaxReloads = 3;
  static constexpr Clock::duration ReloadWindow = std::chrono::minutes(1);

  explicit ContentProcessRecovery(core::Url start_url) : start_url_(std::move(start_url)) {}

  // The process ended `why` at `now` while the web view showed `shown_url`.
  ProcessEndAnswer ended(ProcessEnd why, std::string_view shown_url, Clock::time_point now);

  // The platform could not load `answer`'s page, the answer to an end
  // `why`, for `reason`: a reload that did not happen is not counted, and
  // the line for standard error says what did.
  std::string not_shown(ProcessEnd why, const ProcessEndAnswer& answer, std::string_view reason);

 private:
  core::Url start_url_;
  std::deque<Clock::time_point> reloads_;
};

// The notice shown in place of a page that keeps ending its process: a
// short text and one link, to `way_back`, that the user follows to load the
// portal again. It runs no script; following the link is an ordinary
// navigation, decided by the window's rule like any other.
std::string process_end_notice(const core::Url& way_back);

}  // namespace kestrova::shell
