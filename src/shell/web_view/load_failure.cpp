/*
 * Turns a failed page load into an answer: the address to stay on, the notice to put there, how
 * long to wait before the next try and what to print. failed() records the notice as pending, and
 * it counts as shown only once committed() sees its address arrive; until then retry_due() and
 * network_reported() hand out no address. A commit of some other page clears the failure, the
 * backoff count and the reported kinds, while not_shown() drops just the notice.
 */
#include "shell/web_view/load_failure.h"

#include <algorithm>
#include <utility>

#include "shell/web_view/recovery_page.h"

namespace kestrova::shell {
namespace {

constexpr std::string_view UnreachableTitle = "The portal cannot be reached";
constexpr std::string_view UntrustedTitle = "The portal's certificate is not trusted";
constexpr std::string_view TryAgainId = "try-again";
constexpr std::string_view TryAgain = "Try again";

constexpr std::string_view FailedReport = "a page could not be loaded: ";
constexpr std::string_view RetriedReport = "; the window shows a notice and tries again by itself";
constexpr std::string_view NotRetriedReport = "; the window shows a notice and does not try again by itself";
constexpr std::string_view NotShownReport = "; the notice could not be shown: ";

// Whether the network or the portal can get over the failure, so that
// trying again by itself can bring the page back.
bool retried(LoadFailure kind) { return kind != LoadFailure::certificate && kind != LoadFailure::other; }

struct Wording {
  std::string_view sentence;  // on the notice
  std::string_view cause;     // on standard error
};

Wording wording(LoadFailure kind) {
  switch (kind) {
    case LoadFailure::refused:
      return {"The portal did not accept the connection; this window tries again by itself.",
              "the connection was refused"};
    case LoadFailure::unreachable:
      return {"The portal cannot be reached from this computer, which may be offline; this window tries again by "
              "itself.",
              "the host is unreachable"};
    case LoadFailure::name_not_resolved:
      return {"The portal's address could not be looked up, as happens when this computer is offline; this window "
              "tries again by itself.",
              "the host's name could not be resolved"};
    case LoadFailure::timed_out:
      return {"The portal did not answer in time; this window tries again by itself.",
              "the host did not answer in time"};
    case LoadFailure::connection_lost:
      return {"The connection to the portal was lost; this window tries again by itself.", "the connection was lost"};
    case LoadFailure::tls_handshake:
      return {"No secure connection to the portal could be set up; this window tries again by itself.",
              "no secure connection could be set up"};
    case LoadFailure::certificate:
      return {"The certificate the portal sent could not be verified, so the page was not loaded and nothing was "
              "sent to it.",
              "the host's certificate could not be verified"};
    case LoadFailure::other: break;
  }
  return {};
}

std::string failure_report(LoadFailure kind, std::string_view reason) {
  std::string report(FailedReport);
  report.append(wording(kind).cause);
  if (!reason.empty()) report.append(" (").append(reason).append(")");
  return report;
}

}  // namespace

LoadFailureAnswer LoadFailureRecovery::failed(LoadFailure kind, std::string_view failing_url,
                                              std::string_view reason) {
  // Leaves all state alone, so a cancelled load neither disturbs a notice on display nor uses up a
  // step of the backoff.
  if (kind == LoadFailure::other) return {};
  core::Url address = page_to_bring_back(failing_url, start_url_);
  // A retry that fails the same way at the same address keeps the notice on display instead of
  // loading it again. A different kind or address, or a notice not yet committed, gets a new one.
  const bool shown_already = notice_ && notice_shown_ && notice_->kind == kind && notice_->address == address;
  LoadFailureAnswer answer{.act = shown_already ? LoadFailureAnswer::Act::keep_notice
                                                : LoadFailureAnswer::Act::show_notice,
                           .address = address};
  if (!shown_already) {
    answer.notice = notice_page({.title = kind == LoadFailure::certificate ? UntrustedTitle : UnreachableTitle,
                                 .sentence = wording(kind).sentence,
                                 .link_id = TryAgainId,
                                 .link = TryAgain},
                                address);
    // Moving `address` has to wait until here: the answer holds its own copy, and notice_page()
    // has already read it.
    notice_ = Notice{std::move(address), kind};
    notice_shown_ = false;
  }
  // The index is the count before this failure, so the first waits 2 s, the second 4 s, and the
  // sixth and later ones stay at 60 s. Failures that keep the notice advance it too.
  if (retried(kind)) answer.retry_after = Backoff[std::min(retries_++, Backoff.size() - 1)];
  if (!std::exchange(reported_[static_cast<std::size_t>(kind)], true)) {
    answer.report = failure_report(kind, reason).append(retried(kind) ? RetriedReport : NotRetriedReport);
  }
  return answer;
}

std::string LoadFailureRecovery::not_shown(const LoadFailureAnswer& answer, std::string_view reason) {
  if (!notice_ || answer.act != LoadFailureAnswer::Act::show_notice) return {};
  std::string report = failure_report(notice_->kind, {}).append(NotShownReport).append(reason);
  // Without a notice retry_due() returns nothing, and the next failure builds one afresh.
  notice_.reset();
  return report;
}

void LoadFailureRecovery::committed(std::string_view url, bool notice_asked) {
  const auto shown = core::parse_url(url);
  // The notice is committed under the address of the page it replaces, so the URL alone cannot
  // tell the two apart; `notice_asked` does.
  if (notice_asked && notice_ && shown && *shown == notice_->address) {
    notice_shown_ = true;
    return;
  }
  // A page other than the notice: whatever failed before is over.
  notice_.reset();
  notice_shown_ = false;
  retries_ = 0;
  reported_ = {};
}

std::optional<core::Url> LoadFailureRecovery::retry_due() const {
  if (!notice_ || !notice_shown_ || !retried(notice_->kind)) return std::nullopt;
  return notice_->address;
}

std::optional<core::Url> LoadFailureRecovery::network_reported(bool available) {
  // Computed before `network_` is overwritten. Only a change from false to true counts: a first
  // report of true has no earlier one to differ from and triggers nothing.
  const bool came_back = available && network_.has_value() && !*network_;
  network_ = available;
  if (!came_back) return std::nullopt;
  return retry_due();
}

}  // namespace kestrova::shell
