#include "shell/web_view/load_failure.h"

#include <gtest/gtest.h>

#include <vector>

#include "shell/web_view/recovery_page.h"

namespace kestrova::shell {
namespace {

using Act = LoadFailureAnswer::Act;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view Start = "https://portal.example/login";
constexpr std::string_view Visit = "https://portal.example/visit?day=2";
constexpr std::string_view Unreachable = "The portal cannot be reached";
constexpr std::string_view Untrusted = "The portal's certificate is not trusted";

core::Url url(std::string_view text) { return *core::parse_url(text); }

// The failure's notice, as its commit follows.
LoadFailureAnswer fail_and_show(LoadFailureRecovery& recovery, LoadFailure kind, std::string_view at) {
  auto answer = recovery.failed(kind, at, "the engine's words");
  if (answer.act == Act::show_notice) recovery.committed(answer.address->href(), true);
  return answer;
}

std::string title_of(const std::string& notice) {
  const auto start = notice.find("<title>") + 7;
  return notice.substr(start, notice.find("</title>") - start);
}

TEST(LoadFailure, EachKindHasItsNoticeRetryAndLine) {
  const struct {
    LoadFailure kind;
    std::string_view title;  // empty: the engine's own handling
    std::optional<milliseconds> retry_after;
    std::string_view report;
  } cases[] = {
      {LoadFailure::refused, Unreachable, seconds(2),
       "a page could not be loaded: the connection was refused (the engine's words); the window shows a notice and "
       "tries again by itself"},
      {LoadFailure::unreachable, Unreachable, seconds(2),
       "a page could not be loaded: the host is unreachable (the engine's words); the window shows a notice and "
       "tries again by itself"},
      {LoadFailure::name_not_resolved, Unreachable, seconds(2),
       "a page could not be loaded: the host's name could not be resolved (the engine's words); the window shows a "
       "notice and tries again by itself"},
      {LoadFailure::timed_out, Unreachable, seconds(2),
       "a page could not be loaded: the host did not answer in time (the engine's words); the window shows a "
       "notice and tries again by itself"},
      {LoadFailure::connection_lost, Unreachable, seconds(2),
       "a page could not be loaded: the connection was lost (the engine's words); the window shows a notice and "
       "tries again by itself"},
      {LoadFailure::tls_handshake, Unreachable, seconds(2),
       "a page could not be loaded: no secure connection could be set up (the engine's words); the window shows a "
       "notice and tries again by itself"},
      // Shown, never bypassed, and not tried again by itself.
      {LoadFailure::certificate, Untrusted, std::nullopt,
       "a page could not be loaded: the host's certificate could not be verified (the engine's words); the window "
       "shows a notice and does not try again by itself"},
      // A cancelled load, one the rule refused, anything else: not ours.
      {LoadFailure::other, "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    LoadFailureRecovery recovery(url(Start));
    const auto answer = recovery.failed(c.kind, Visit, "the engine's words");
    EXPECT_EQ(answer.retry_after, c.retry_after);
    EXPECT_EQ(answer.report, c.report);
    if (c.title.empty()) {
      EXPECT_EQ(answer, LoadFailureAnswer{});
      continue;
    }
    EXPECT_EQ(answer.act, Act::show_notice);
    EXPECT_EQ(answer.address, url(Visit));
    EXPECT_EQ(title_of(answer.notice), c.title);
    EXPECT_NE(answer.notice.find("<h1>" + std::string(c.title) + "</h1>"), std::string::npos);
  }
}

TEST(LoadFailure, TheNoticeRunsNoScriptAndItsOneLinkTriesTheAddressAgain) {
  LoadFailureRecovery recovery(url(Start));
  const auto notice = recovery.failed(LoadFailure::refused, "https://portal.example/a?b=1&c=\"<d>\"", "").notice;
  EXPECT_NE(notice.find("<p>The portal did not accept the connection; this window tries again by itself.</p>"),
            std::string::npos)
      << notice;
  EXPECT_NE(notice.find("<a id=\"try-again\" href=\"https://portal.example/a?b=1&amp;c=%22%3Cd%3E%22\">Try again</a>"),
            std::string::npos)
      << notice;
  EXPECT_NE(notice.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""), std::string::npos);
  EXPECT_EQ(notice.find("<script"), std::string::npos);
  EXPECT_EQ(notice.find("href=", notice.find("href=") + 1), std::string::npos) << "one link only";
  // In the same style as the notice of a page that keeps ending its process.
  const auto style = [](const std::string& page) { return page.substr(0, page.find("<title>")); };
  EXPECT_EQ(style(notice), style(notice_page({}, url(Start))));
}

TEST(LoadFailure, TheAddressIsThePageThatFailedElseTheStartPage) {
  const struct {
    std::string_view failed;
    std::string_view address;
  } cases[] = {
      {Visit, Visit},
      {"http://portal.example/plain#part", "http://portal.example/plain#part"},
      {"https://portal.example:8443/other-port", "https://portal.example:8443/other-port"},
      {"https://elsewhere.example/", Start},
      {"kestrova://localhost/", Start},
      {"", Start},
      {"http://[::1", Start},
  };
  for (const auto& c : cases) {
    LoadFailureRecovery recovery(url(Start));
    EXPECT_EQ(recovery.failed(LoadFailure::timed_out, c.failed, "").address, url(c.address)) << c.failed;
  }
}

TEST(LoadFailure, RetriesBackOffFromTwoSecondsToAMinuteWhileTheFailureLasts) {
  static_assert(LoadFailureRecovery::Backoff.front() == seconds(2) && LoadFailureRecovery::Backoff.back() == seconds(60));
  LoadFailureRecovery recovery(url(Start));
  std::vector<Act> acts;
  std::vector<std::optional<milliseconds>> delays;
  std::vector<std::string> reports;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const auto answer = fail_and_show(recovery, LoadFailure::refused, Visit);
    acts.push_back(answer.act);
    delays.push_back(answer.retry_after);
    if (!answer.report.empty()) reports.push_back(answer.report);
    EXPECT_EQ(recovery.retry_due(), url(Visit)) << attempt;
  }
  EXPECT_EQ(acts, (std::vector{Act::show_notice, Act::keep_notice, Act::keep_notice, Act::keep_notice,
                               Act::keep_notice, Act::keep_notice, Act::keep_notice, Act::keep_notice}));
  EXPECT_EQ(delays, (std::vector<std::optional<milliseconds>>{seconds(2), seconds(4), seconds(8), seconds(16),
                                                               seconds(32), seconds(60), seconds(60), seconds(60)}));
  EXPECT_EQ(reports.size(), 1u) << "one line per kind, not per retry";

  // Another kind on the way: its own notice and its own line; the backoff goes on.
  const auto other_kind = fail_and_show(recovery, LoadFailure::name_not_resolved, Visit);
  EXPECT_EQ(other_kind.act, Act::show_notice);
  EXPECT_EQ(other_kind.retry_after, seconds(60));
  EXPECT_FALSE(other_kind.report.empty());
  EXPECT_TRUE(fail_and_show(recovery, LoadFailure::refused, Visit).report.empty()) << "said already";

  // The page is back: the next failure starts over, with its line again.
  recovery.committed(Visit, false);
  EXPECT_EQ(recovery.retry_due(), std::nullopt);
  const auto again = fail_and_show(recovery, LoadFailure::refused, Visit);
  EXPECT_EQ(again.act, Act::show_notice);
  EXPECT_EQ(again.retry_after, seconds(2));
  EXPECT_FALSE(again.report.empty());
}

TEST(LoadFailure, ARetryComesOnlyWhileTheNoticeOfARetriedFailureIsShown) {
  const struct {
    std::string_view name;
    LoadFailure kind;
    std::vector<std::pair<std::string_view, bool>> commits;  // url, the notice asked
    bool retried;
  } cases[] = {
      {"the notice is shown", LoadFailure::refused, {{Visit, true}}, true},
      {"the notice has not come yet", LoadFailure::refused, {}, false},
      {"another page came in the notice's place", LoadFailure::refused, {{"https://portal.example/other", true}},
       false},
      {"the user went on from the notice", LoadFailure::refused, {{Visit, true}, {"https://portal.example/next", false}},
       false},
      {"the page itself came back", LoadFailure::refused, {{Visit, true}, {Visit, false}}, false},
      {"a certificate's notice", LoadFailure::certificate, {{Visit, true}}, false},
  };
  for (const auto& c : cases) {
    LoadFailureRecovery recovery(url(Start));
    const auto answer = recovery.failed(c.kind, Visit, "");
    ASSERT_EQ(answer.act, Act::show_notice) << c.name;
    for (const auto& [at, notice_asked] : c.commits) recovery.committed(at, notice_asked);
    EXPECT_EQ(recovery.retry_due(), c.retried ? std::optional(url(Visit)) : std::nullopt) << c.name;
  }
}

TEST(LoadFailure, TheNetworksReturnRetriesAtOnce) {
  const struct {
    std::string_view name;
    LoadFailure kind;
    std::vector<bool> reports;
    std::vector<bool> retried;
  } cases[] = {
      {"down, then back", LoadFailure::name_not_resolved, {false, true}, {false, true}},
      {"the first report is no return", LoadFailure::refused, {true}, {false}},
      {"up all along", LoadFailure::refused, {true, true, true}, {false, false, false}},
      {"each return", LoadFailure::unreachable, {false, false, true, false, true}, {false, false, true, false, true}},
      {"never for a certificate", LoadFailure::certificate, {false, true}, {false, false}},
  };
  for (const auto& c : cases) {
    LoadFailureRecovery recovery(url(Start));
    fail_and_show(recovery, c.kind, Visit);
    std::vector<bool> retried;
    for (const bool available : c.reports) retried.push_back(recovery.network_reported(available).has_value());
    EXPECT_EQ(retried, c.retried) << c.name;
  }
  // Reports before the failure count: the network went away, the load failed, it came back.
  LoadFailureRecovery recovery(url(Start));
  EXPECT_EQ(recovery.network_reported(true), std::nullopt);
  EXPECT_EQ(recovery.network_reported(false), std::nullopt);
  fail_and_show(recovery, LoadFailure::unreachable, Start);
  EXPECT_EQ(recovery.network_reported(true), url(Start));
}

TEST(LoadFailure, ANoticeThatCannotBeShownIsReportedAndNotRetried) {
  LoadFailureRecovery recovery(url(Start));
  const auto answer = recovery.failed(LoadFailure::refused, Visit, "words");
  EXPECT_EQ(recovery.not_shown(answer, "the engine refuses it"),
            "a page could not be loaded: the connection was refused; the notice could not be shown: the engine "
            "refuses it");
  recovery.committed(Visit, true);
  EXPECT_EQ(recovery.retry_due(), std::nullopt);
  EXPECT_EQ(recovery.failed(LoadFailure::refused, Visit, "words").act, Act::show_notice);
}

}  // namespace
}  // namespace kestrova::shell
