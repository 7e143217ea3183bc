// What a web view does when the load of its page fails: a notice of the
// shell's own with a way back instead of the engine's dead end, and, where
// the network or the portal can get over the failure, a retry by itself.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/url.h"

namespace kestrova::shell {

// Why the main frame's load failed, as the backend names the engine's error.
enum class LoadFailure {
  refused,            // the host turned the connection away
  unreachable,        // no route to the host: the computer is offline, or its network cannot reach the host
  name_not_resolved,  // the host's name could not be looked up
  timed_out,          // the host did not answer in time
  connection_lost,    // the connection broke before the page had come
  tls_handshake,      // no secure connection could be set up (not a verdict on the certificate)
  certificate,        // the host's certificate could not be verified
  other,              // anything else, a load the user or the navigation rule cancelled among them
};

// What the web view does about a failure.
struct LoadFailureAnswer {
  // engine_default: the engine's own handling, as if the shell were not
  // there; show_notice: `notice` in place of the page, at `address`;
  // keep_notice: the notice for this failure is shown already.
  enum class Act { engine_default, show_notice, keep_notice };
  Act act = Act::engine_default;
  // The notice's address, which its link and every retry load.
  std::optional<core::Url> address;
  std::string notice;
  // When to try the address again by itself; nothing: not by itself.
  std::optional<std::chrono::milliseconds> retry_after;
  // The one line for standard error; empty when nothing is to be said.
  std::string report;
  friend bool operator==(const LoadFailureAnswer&, const LoadFailureAnswer&) = default;
};

// One web view's failed loads. A failure the network or the portal can get
// over (every kind but `certificate` and `other`) shows the notice and tries
// the page again by itself: after each failure on the backoff below, and at
// once when the desktop reports that the network has come back, while the
// notice is shown. A certificate that cannot be verified is shown, never
// bypassed, and tried again only by the user. The address is the page that
// failed, else the start page (page_to_bring_back); the backend loads it
// through the window's navigation rule. Each kind is reported once until a
// page is shown again. Main thread only.
class LoadFailureRecovery {
 public:
  // The first retry comes soon, for a portal that was away for a moment (a
  // restart, a network that is just joining); each next one waits twice as
  // long, so a portal that stays away is asked less and less, and from the
  // sixth on a minute: once it is back the notice waits at most that long,
  // and a window left open costs the portal and the battery one request a
  // minute. The network's return, which the desktop reports, needs no wait.
  static constexpr std::array<std::chrono::seconds, 6> Backoff{
      std::chrono::seconds(2),  std::chrono::seconds(4),  std::chrono::seconds(8),
      std::chrono::seconds(16), std::chrono::seconds(32), std::chrono::seconds(60)};

  explicit LoadFailureRecovery(core::Url start_url) : start_url_(std::move(start_url)) {}

  // The main frame's load of `failing_url` failed for `kind`; `reason` is
  // the engine's own description, for the line on standard error.
  LoadFailureAnswer failed(LoadFailure kind, std::string_view failing_url, std::string_view reason);
  // The platform could not show `answer`'s notice, for `reason`: nothing is
  // retried, and the line for standard error says what happened.
  std::string not_shown(const LoadFailureAnswer& answer, std::string_view reason);

  // The web view committed the page at `url`; `notice_asked` tells whether
  // the last thing it was asked to show was the notice. The notice's own
  // commit keeps the failure; any other page ends it.
  void committed(std::string_view url, bool notice_asked);

  // The backoff's time has come: the address to load again, while the
  // notice of a failure that is retried is shown.
  std::optional<core::Url> retry_due() const;
  // The desktop reports whether the network is available: the address to
  // load at once when it has come back (after a report that it was not)
  // while such a notice is shown.
  std::optional<core::Url> network_reported(bool available);

 private:
  struct Notice {
    core::Url address;
    LoadFailure kind;
  };

  core::Url start_url_;
  std::optional<Notice> notice_;
  bool notice_shown_ = false;
  std::size_t retries_ = 0;
  std::array<bool, static_cast<std::size_t>(LoadFailure::other) + 1> reported_{};
  std::optional<bool> network_;
};

}  // namespace kestrova::shell
