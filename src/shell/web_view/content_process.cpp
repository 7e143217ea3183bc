#include "shell/web_view/content_process.h"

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

// `text` for a double-quoted attribute value or for element content.
std::string html_escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

ProcessEndAnswer ContentProcessRecovery::ended(ProcessEnd why, std::string_view shown_url, Clock::time_point now) {
  if (why == ProcessEnd::ended_by_host) return {};
  while (!reloads_.empty() && now - reloads_.front() >= ReloadWindow) reloads_.pop_front();
  std::string report(cause(why));
  if (reloads_.size() >= static_cast<std::size_t>(MaxReloads)) {
    return {.act = ProcessEndAnswer::Act::show_notice, .address = start_url_, .report = report.append(NoticeReport)};
  }
  reloads_.push_back(now);
  const auto shown = core::parse_url(shown_url);
  const bool own_site = shown && shown->host == start_url_.host && (shown->scheme == "https" || shown->scheme == "http");
  return {.act = ProcessEndAnswer::Act::reload,
          .address = own_site ? *shown : start_url_,
          .report = report.append(ReloadedReport)};
}

std::string ContentProcessRecovery::not_shown(ProcessEnd why, const ProcessEndAnswer& answer,
                                              std::string_view reason) {
  std::string report(cause(why));
  if (answer.act == ProcessEndAnswer::Act::reload) {
    reloads_.pop_back();
    return report.append(NotReloadedReport).append(reason);
  }
  return report.append(NoNoticeReport).append(reason);
}

std::string process_end_notice(const core::Url& way_back) {
  return "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
         "<title>The page stopped</title>"
         "<style>body { font: 16px/1.5 system-ui, sans-serif; max-width: 34em; margin: 20vh auto; padding: 0 1em; }"
         " @media (prefers-color-scheme: dark) { body { color: #eee; background: #222; } a { color: #9cf; } }</style>"
         "<h1>The page stopped</h1>"
         "<p>The page stopped working several times in a short while, so it was not loaded again.</p>"
         "<p><a id=\"load-again\" href=\"" +
         html_escaped(way_back.href()) + "\">Load the portal again</a></p>";
}

}  // namespace kestrova::shell
