#include "app/navigation_policy.h"

#include <algorithm>
#include <utility>

#include "opener/hand_off_target.h"

namespace kestrova::app {

NavigationDecision decide_navigation(const core::Url& url, std::string_view portal_host) {
  // The parser has already put the host in its one serialised form (lower
  // case, Punycode, percent-decoded), so equal text means the same host.
  if (!portal_host.empty() && url.host && *url.host == portal_host) {
    return {.allow = true};
  }
  if (std::find(HandOffSchemes.begin(), HandOffSchemes.end(), url.scheme) != HandOffSchemes.end()) {
    return {.allow = false, .hand_off = opener::hand_off_target(url)};
  }
  return {.allow = false};
}

NavigationPolicy::NavigationPolicy(std::string portal_host, const opener::ExternalOpener& opener,
                                   HandOffReport report)
    : portal_host_(std::move(portal_host)), opener_(opener), report_(std::move(report)) {}

bool NavigationPolicy::operator()(const core::Url& url) const {
  const NavigationDecision decision = decide_navigation(url, portal_host_);
  if (decision.hand_off) opener_.open_url(*decision.hand_off, std::nullopt, told(*decision.hand_off));
  return decision.allow;
}

opener::OpenDone NavigationPolicy::told(std::string target) const {
  // The window stays where it is whether or not the desktop could open the
  // URL, and the page is told nothing: a failure is the user's to hear.
  if (!report_) return [](const Status&) {};
  return report_(std::move(target));
}

}  // namespace kestrova::app
