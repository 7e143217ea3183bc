// Which navigations stay in the portal window, and which go to the desktop.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/notice_limiter.h"
#include "core/url.h"
#include "opener/external_opener.h"
#include "shell/app/app.h"

namespace kestrova::app {

// Schemes whose URLs leave the window for the desktop's default handlers.
using opener::HandOffSchemes;

// What the window shows: the portal's pages, and in their frames the pages
// of the hosts named for it (a payment or sign-in provider whose form runs
// in a frame). Hosts as the URL parser serialises them; an empty
// `portal_host` matches nothing.
struct NavigationRules {
  std::string portal_host;
  std::vector<std::string> frame_hosts;
};

struct NavigationDecision {
  shell::NavigationAnswer answer;
  // The URL to give the desktop, and whether the user asked for it.
  struct HandOff {
    std::string target;
    opener::HandOffGate::Asker asker = opener::HandOffGate::Asker::page;
    friend bool operator==(const HandOff&, const HandOff&) = default;
  };
  std::optional<HandOff> hand_off;

  friend bool operator==(const NavigationDecision&, const NavigationDecision&) = default;
};

// The rule, for a navigation to `request.url` in `request.target` asked for
// by `request.initiator`:
// - The portal's pages load in place: a URL whose host equals the portal's
//   byte for byte (port, user information and path do not matter), and a
//   blob: URL whose origin is the portal's over https. Over http the
//   portal's host is upgraded to https (the port given stays; none means
//   443) in the main frame and refused in frames: the window never shows a
//   page that anyone on the network could have written. Other schemes on
//   the portal's host are the engine's to deal with.
// - A frame host's https pages load in frames; at the top level they leave
//   the window as any other host's.
// - Web, mail and telephone URLs elsewhere leave the window for the
//   desktop: from the main frame always (a page's own redirect within the
//   page's budget, the user's ahead of it); from a frame only after the
//   user clicked a link (an embedded frame opens no browser tab by itself).
// - A new window is never opened: the user's link, form or window.open goes
//   where the same address clicked in the main frame goes (a portal page
//   into the window); one the user did not ask for goes nowhere.
// - Everything else (data:, other blob: origins, javascript:, about:, file
//   paths, ...) is refused.
// Where the target is some_frame and the frame decides, the answer is
// ask_frame, with nothing handed off.
NavigationDecision decide_navigation(const shell::NavigationRequest& request, const NavigationRules& rules);

// Counts the window's upgrades from http to https of each address: a portal
// that sends the https address back to http would otherwise have the window
// go round for ever. Not thread-safe.
class UpgradeLoopGuard {
 public:
  using Clock = std::chrono::steady_clock;
  // A user going back to a cleartext link and following it again makes two
  // upgrades in a few seconds; a loop makes them as fast as the portal
  // answers.
  static constexpr int MostPerAddress = 2;
  static constexpr Clock::duration Window = std::chrono::seconds(10);

  // Whether `address` may be upgraded at `now`, counting it when it may.
  bool admit(std::string_view address, Clock::time_point now);

 private:
  std::deque<std::pair<Clock::time_point, std::string>> recent_;
};

// Makes what a hand-off of the target it is given tells its result to.
using HandOffReport = std::function<opener::OpenDone(std::string target)>;

// Applies decide_navigation to each navigation the web view submits, hands
// off through `opener`, which must outlive the policy, and stops upgrade
// loops with a line on standard error. Each hand-off's result goes to what
// `report` makes for it (HandOffFailures); without one it is dropped. Main
// thread only.
class NavigationPolicy {
 public:
  NavigationPolicy(NavigationRules rules, const opener::ExternalOpener& opener, HandOffReport report = nullptr);

  // For a handed-off URL the desktop's launcher has been started, or queued,
  // when this returns; it is not waited for.
  shell::NavigationAnswer operator()(const shell::NavigationRequest& request) const;

 private:
  struct Upgrades {
    UpgradeLoopGuard guard;
    core::NoticeLimiter notices{std::chrono::seconds(1)};
  };

  // What the hand-off to `target` tells its result to.
  opener::OpenDone told(std::string target) const;

  NavigationRules rules_;
  const opener::ExternalOpener& opener_;
  HandOffReport report_;
  // Shared by the copies the window's handler makes.
  std::shared_ptr<Upgrades> upgrades_ = std::make_shared<Upgrades>();
};

}  // namespace kestrova::app
