/*
 * Checks what the window does when the web process behind its page ends. ContentProcessRecovery is
 * built with the start page, and each call of ended() takes the cause, the address shown and the
 * time, and answers with an act, an address and a line to report. It remembers its recent reloads,
 * so the calls on one object depend on each other, and a page that keeps ending gets a notice
 * instead. Time is passed in, so a minute can go by without waiting. process_end_notice() builds
 * that notice as HTML.
 */
#include "shell/web_view/content_process.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrova::shell {
namespace {

using Act = ProcessEndAnswer::Act;
using std::chrono::seconds;

constexpr std::string_view Start = "https://portal.example/login";

// For texts known to parse: the result is dereferenced unchecked. The malformed address below is
// therefore passed to ended() as text and does not go through here.
core::Url url(std::string_view text) { return *core::parse_url(text); }

TEST(ContentProcess, AReloadBringsBackThePortalPageShownElseTheStartPage) {
  // The host has to match exactly, so a subdomain or a trailing dot falls back to the start page,
  // while another port or plain http still counts as the portal.
  const struct {
    std::string_view shown;
    std::string_view reloaded;
  } cases[] = {
      {"https://portal.example/messages?draft=1#end", "https://portal.example/messages?draft=1#end"},
      {"http://portal.example/plain", "http://portal.example/plain"},
      {"https://portal.example:8443/other-port", "https://portal.example:8443/other-port"},
      {"HTTPS://PORTAL.EXAMPLE/upper", "https://portal.example/upper"},
      // Not a page of the portal: the start page, never a hand-off.
      {"https://elsewhere.example/", Start},
      {"https://sub.portal.example/", Start},
      {"https://portal.example./", Start},
      {"ftp://portal.example/file", Start},
      {"kestrova://localhost/index.html", Start},
      {"about:blank", Start},
      {"data:text/html,hello", Start},
      // No page yet, or one that does not parse.
      {"", Start},
      {"http://[::1", Start},
  };
  for (const auto& c : cases) {
    // A new object for each case: they share one time point, and a common one would stop reloading
    // after three.
    ContentProcessRecovery recovery(url(Start));
    const auto answer = recovery.ended(ProcessEnd::crashed, c.shown, ContentProcessRecovery::Clock::time_point{});
    EXPECT_EQ(answer.act, Act::reload) << c.shown;
    EXPECT_EQ(answer.address, url(c.reloaded)) << c.shown;
  }
}

TEST(ContentProcess, EachEndIsReportedInOneLineWithItsCause) {
  const struct {
    ProcessEnd why;
    ProcessEndAnswer answer;
  } cases[] = {
      {ProcessEnd::crashed,
       {Act::reload, url(Start), "the web process of the page crashed; the page is loaded again"}},
      {ProcessEnd::memory_limit,
       {Act::reload, url(Start),
        "the web process of the page was ended for using too much memory; the page is loaded again"}},
      {ProcessEnd::unexplained, {Act::reload, url(Start), "the web process of the page ended; the page is loaded again"}},
      // The application's own doing (quitting): not a crash, nothing said.
      {ProcessEnd::ended_by_host, {Act::nothing, std::nullopt, ""}},
  };
  for (const auto& c : cases) {
    ContentProcessRecovery recovery(url(Start));
    EXPECT_EQ(recovery.ended(c.why, Start, ContentProcessRecovery::Clock::time_point{}), c.answer)
        << static_cast<int>(c.why);
  }
}

TEST(ContentProcess, APageThatKeepsEndingGetsTheNoticeInsteadOfALoop) {
  using Clock = ContentProcessRecovery::Clock;
  // The times and acts in the table are worked out from these two values, so a change to either
  // stops the build here.
  static_assert(ContentProcessRecovery::MaxReloads == 3);
  static_assert(ContentProcessRecovery::ReloadWindow == std::chrono::minutes(1));
  const struct {
    std::string_view name;
    std::vector<std::pair<int, ProcessEnd>> ends;  // seconds from the first, cause
    std::vector<Act> acts;
  } cases[] = {
      {"three reloads, then the notice, and it stays so within the minute",
       {{0, ProcessEnd::crashed}, {2, ProcessEnd::crashed}, {4, ProcessEnd::memory_limit}, {6, ProcessEnd::crashed},
        {50, ProcessEnd::unexplained}},
       {Act::reload, Act::reload, Act::reload, Act::show_notice, Act::show_notice}},
      {"a minute after the first reload, one reload is free again",
       {{0, ProcessEnd::crashed}, {2, ProcessEnd::crashed}, {4, ProcessEnd::crashed}, {59, ProcessEnd::crashed},
        {60, ProcessEnd::crashed}, {61, ProcessEnd::crashed}},
       {Act::reload, Act::reload, Act::reload, Act::show_notice, Act::reload, Act::show_notice}},
      {"ends far apart always reload",
       {{0, ProcessEnd::crashed}, {70, ProcessEnd::crashed}, {140, ProcessEnd::crashed}, {210, ProcessEnd::crashed},
        {280, ProcessEnd::crashed}},
       {Act::reload, Act::reload, Act::reload, Act::reload, Act::reload}},
      {"the application's own ends count for nothing",
       {{0, ProcessEnd::ended_by_host}, {1, ProcessEnd::ended_by_host}, {2, ProcessEnd::ended_by_host},
        {3, ProcessEnd::crashed}},
       {Act::nothing, Act::nothing, Act::nothing, Act::reload}},
  };
  // In the second case the reloads at 0, 2 and 4 use up the limit, so 59 gets the notice. At 60
  // the first is a full minute old and no longer counts, which allows one reload; at 61 those of
  // 2, 4 and 60 fill the limit again.
  for (const auto& c : cases) {
    ContentProcessRecovery recovery(url(Start));
    std::vector<Act> acts;
    for (const auto& [at, why] : c.ends) {
      const auto answer = recovery.ended(why, "https://portal.example/visit", Clock::time_point{} + seconds(at));
      acts.push_back(answer.act);
      if (answer.act == Act::show_notice) {
        // The notice leads back to the start page, not to the page that kept ending.
        EXPECT_EQ(answer.address, url(Start)) << c.name;
        EXPECT_TRUE(answer.report.ends_with(
            "; it ended too often, so the window shows a notice instead of the page"))
            << c.name;
      }
    }
    EXPECT_EQ(acts, c.acts) << c.name;
  }
}

TEST(ContentProcess, TheNoticeRunsNoScriptAndLinksOnlyToTheWayBack) {
  // The address mixes two kinds of escaping: serialising the URL turns the quotes and angle
  // brackets into %22, %3C and %3E but keeps the &, which the notice has to write as &amp; inside
  // the attribute.
  const auto notice = process_end_notice(url("https://portal.example/login?next=a&b=\"c\"<d>"));
  EXPECT_NE(notice.find("<a id=\"load-again\" href=\"https://portal.example/login?next=a&amp;b=%22c%22%3Cd%3E\">"
                        "Load the portal again</a>"),
            std::string::npos)
      << notice;
  // The policy blocks scripts and outside resources, and allows just the notice's inline styles.
  EXPECT_NE(notice.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""), std::string::npos);
  EXPECT_EQ(notice.find("<script"), std::string::npos);
  EXPECT_EQ(notice.find("href=", notice.find("href=") + 1), std::string::npos) << "one link only";
  // Escaped as well where the serialisation keeps the character.
  EXPECT_NE(process_end_notice(url("https://portal.example/a&b")).find("href=\"https://portal.example/a&amp;b\""),
            std::string::npos);
}

}  // namespace
}  // namespace kestrova::shell
