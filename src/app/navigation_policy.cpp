#include "app/navigation_policy.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/report.h"
#include "opener/hand_off_target.h"

namespace kestrova::app {
namespace {

using Act = shell::NavigationAnswer::Act;
using Target = shell::NavigationTarget;
using Initiator = shell::NavigationInitiator;
using Asker = opener::HandOffGate::Asker;

NavigationDecision answer(Act act) { return {.answer = {.act = act}, .hand_off = std::nullopt}; }

// The parser has already put hosts in their one serialised form (lower
// case, Punycode, percent-decoded), so equal text means the same host.
bool on_host(const core::Url& url, std::string_view host) { return !host.empty() && url.host && *url.host == host; }

// A blob: URL names the origin that made it: the portal's own documents
// (a PDF it fetched with the user's session, say) are the portal's pages.
bool portal_blob(const core::Url& url, std::string_view portal_host) {
  if (url.scheme != "blob") return false;
  const auto inner = core::parse_url(url.pathname());
  return inner && inner->scheme == "https" && on_host(*inner, portal_host);
}

// The same address over https: no port given means https's own.
core::Url upgraded(core::Url url) {
  url.scheme = "https";
  if (url.port == core::default_port("https")) url.port.reset();
  return url;
}

// A page of the window's own, to load where it was going; in a new window,
// in the window instead, when the user asked for it.
NavigationDecision load_here(const shell::NavigationRequest& request, const core::Url& address) {
  if (request.target != Target::new_window) return answer(Act::load);
  if (request.initiator == Initiator::page) return answer(Act::refuse);
  return {.answer = {.act = Act::load_in_window, .instead = address}, .hand_off = std::nullopt};
}

NavigationDecision hand_off(const core::Url& url, Asker asker) {
  return {.answer = {.act = Act::refuse}, .hand_off = NavigationDecision::HandOff{opener::hand_off_target(url), asker}};
}

}  // namespace

NavigationDecision decide_navigation(const shell::NavigationRequest& request, const NavigationRules& rules) {
  const core::Url& url = request.url;
  const Asker asker = request.initiator == Initiator::page ? Asker::page : Asker::user;
  if (on_host(url, rules.portal_host)) {
    if (url.scheme != "http") return load_here(request, url);
    // The window never shows the portal's host over cleartext, which anyone
    // on the network could have written: the address's https form where the
    // window can load it, nothing in a frame.
    switch (request.target) {
      case Target::main_frame: return {.answer = {.act = Act::load_in_window, .instead = upgraded(url)}, .hand_off = {}};
      case Target::new_window: return load_here(request, upgraded(url));
      case Target::subframe: return answer(Act::refuse);
      case Target::some_frame: return answer(Act::ask_frame);
    }
  }
  if (portal_blob(url, rules.portal_host)) return load_here(request, url);
  const bool frame_host = url.scheme == "https" && std::any_of(rules.frame_hosts.begin(), rules.frame_hosts.end(),
                                                               [&](const auto& host) { return on_host(url, host); });
  if (frame_host && request.target == Target::subframe) return answer(Act::load);
  if (frame_host && request.target == Target::some_frame) return answer(Act::ask_frame);
  if (std::find(HandOffSchemes.begin(), HandOffSchemes.end(), url.scheme) == HandOffSchemes.end()) {
    return answer(Act::refuse);
  }
  switch (request.target) {
    case Target::main_frame: return hand_off(url, asker);
    // A pop-up the user did not ask for goes nowhere, as pop-up blockers have it.
    case Target::new_window: return asker == Asker::user ? hand_off(url, asker) : answer(Act::refuse);
    // A hand-off needs the user's action behind it: in a frame, a link the
    // user clicked there, so that an embed opens no browser tab by itself.
    case Target::subframe:
      return request.initiator == Initiator::user_link ? hand_off(url, asker) : answer(Act::refuse);
    case Target::some_frame:
      return request.initiator == Initiator::user_link ? hand_off(url, asker) : answer(Act::ask_frame);
  }
  return answer(Act::refuse);
}

bool UpgradeLoopGuard::admit(std::string_view address, Clock::time_point now) {
  while (!recent_.empty() && now - recent_.front().first >= Window) recent_.pop_front();
  const auto seen = std::count_if(recent_.begin(), recent_.end(), [&](const auto& entry) { return entry.second == address; });
  if (seen >= MostPerAddress) return false;
  recent_.emplace_back(now, address);
  return true;
}

NavigationPolicy::NavigationPolicy(NavigationRules rules, const opener::ExternalOpener& opener,
                                   HandOffReport report)
    : rules_(std::move(rules)), opener_(opener), report_(std::move(report)) {}

shell::NavigationAnswer NavigationPolicy::operator()(const shell::NavigationRequest& request) const {
  const NavigationDecision decision = decide_navigation(request, rules_);
  if (decision.answer.act == Act::load_in_window && request.url.scheme == "http") {
    const auto now = UpgradeLoopGuard::Clock::now();
    const std::string address = request.url.href();
    if (!upgrades_->guard.admit(address, now)) {
      if (const auto line = upgrades_->notices.admit(
              address + " came back to http after " + std::to_string(UpgradeLoopGuard::MostPerAddress) +
                  " upgrades to https within " +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(UpgradeLoopGuard::Window).count()) +
                  " s (does the portal send its https address back to http?); refused",
              now)) {
        core::report(*line);
      }
      return {.act = Act::refuse};
    }
  }
  if (decision.hand_off) {
    opener_.open_url(decision.hand_off->target, std::nullopt, told(decision.hand_off->target),
                     decision.hand_off->asker);
  }
  return decision.answer;
}

opener::OpenDone NavigationPolicy::told(std::string target) const {
  // The window stays where it is whether or not the desktop could open the
  // URL, and the page is told nothing: a failure is the user's to hear.
  if (!report_) return [](const Status&) {};
  return report_(std::move(target));
}

}  // namespace kestrova::app
