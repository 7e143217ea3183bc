// Which navigations stay in the portal window, and which go to the desktop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/url.h"
#include "opener/external_opener.h"

namespace kestrova::app {

// Schemes whose URLs leave the window for the desktop's default handlers.
using opener::HandOffSchemes;

struct NavigationDecision {
  bool allow = false;                    // the window may load the URL
  std::optional<std::string> hand_off;  // the URL to give the desktop instead

  friend bool operator==(const NavigationDecision&, const NavigationDecision&) = default;
};

// Allows a URL whose host equals `portal_host` byte for byte (scheme, port,
// user information and path do not matter). Refuses every other URL, handing
// it off when its scheme is in HandOffSchemes. An empty `portal_host`
// matches nothing.
NavigationDecision decide_navigation(const core::Url& url, std::string_view portal_host);

// Makes what a hand-off of the target it is given tells its result to.
using HandOffReport = std::function<opener::OpenDone(std::string target)>;

// Applies decide_navigation to each navigation the web view submits. The
// opener must outlive the policy. Each hand-off's result goes to what
// `report` makes for it (HandOffFailures); without one it is dropped.
class NavigationPolicy {
 public:
  NavigationPolicy(std::string portal_host, const opener::ExternalOpener& opener, HandOffReport report = nullptr);

  // True when the web view may go ahead. For a handed-off URL the desktop's
  // launcher has been started when this returns; it is not waited for.
  bool operator()(const core::Url& url) const;

 private:
  // What the hand-off to `target` tells its result to.
  opener::OpenDone told(std::string target) const;

  std::string portal_host_;
  const opener::ExternalOpener& opener_;
  HandOffReport report_;
};

}  // namespace kestrova::app
