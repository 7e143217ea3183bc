/*
 * Decides how a web view answers the end of its page's process, and words the report. ended drops
 * reload times that have aged out of the window, then counts the rest to choose between a reload
 * and the notice. The caller carries the answer out; if that fails, not_shown takes the reload
 * back and words the failure.
 */
#include "shell/web_view/content_process.h"

#include "shell/web_view/recovery_page.h"

namespace kestrova::shell {
namespace {

constexpr std::string_view CrashedReport = "the web process of the page crashed";
constexpr std::string_view MemoryLimitReport = "the web process of the page was ended for using too much memory";
constexpr std::string_view UnexplainedReport = "the web process of the page ended";
constexpr std::string_view ReloadedReport = "; the page is loaded again";
constexpr std::string_view NoticeReport = "; it ended too often, so the window shows a notice instead of the page";
constexpr std::string_view NotReloadedReport = "; the page could not be loaded again: ";
constexpr std::string_view NoNoticeReport = "; it ended too often, and the notice could not be shown: ";

std::string_view cause(ProcessEnd why) {
  switch (why) {
    case ProcessEnd::crashed: return CrashedReport;
    case ProcessEnd::memory_limit: return MemoryLimitReport;
    case ProcessEnd::ended_by_host:
    case ProcessEnd::unexplained: break;
  }
  return UnexplainedReport;
}

}  // namespace

ProcessEndAnswer ContentProcessRecovery::ended(ProcessEnd why, std::string_view shown_url, Clock::time_point now) {
  // Returns before the count is touched, so an end by the host uses up no reload.
  if (why == ProcessEnd::ended_by_host) return {};
  while (!reloads_.empty() && now - reloads_.front() >= ReloadWindow) reloads_.pop_front();
  std::string report(cause(why));
  // With reloads at 0, 10 and 20 s, an end at 30 s finds three and gets the notice, which adds no
  // time; one at 60 s finds two, since the first has just expired, and reloads.
  if (reloads_.size() >= static_cast<std::size_t>(MaxReloads)) {
    return {.act = ProcessEndAnswer::Act::show_notice, .address = start_url_, .report = report.append(NoticeReport)};
  }
  reloads_.push_back(now);
  return {.act = ProcessEndAnswer::Act::reload,
          .address = page_to_bring_back(shown_url, start_url_),
          .report = report.append(ReloadedReport)};
}

std::string ContentProcessRecovery::not_shown(ProcessEnd why, const ProcessEndAnswer& answer,
                                              std::string_view reason) {
  std::string report(cause(why));
  if (answer.act == ProcessEndAnswer::Act::reload) {
    // Takes off the newest time, the one ended added for this answer, so this must run before
    // another end is answered with a reload.
    reloads_.pop_back();
    return report.append(NotReloadedReport).append(reason);
  }
  return report.append(NoNoticeReport).append(reason);
}

std::string process_end_notice(const core::Url& way_back) {
  return notice_page({.title = "The page stopped",
                      .sentence = "The page stopped working several times in a short while, so it was not loaded again.",
                      .link_id = "load-again",
                      .link = "Load the portal again"},
                     way_back);
}

}  // namespace kestrova::shell
