// A portal that cannot be reached, on the real engine: the shell's notice in
// place of the engine's error page, and the page back by itself once the
// portal is; a certificate that cannot be verified is shown and never
// bypassed or retried.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/web_view/load_failure.h"
#include "support/app_process.h"
#include "support/emission_watch.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/test_portal.h"

namespace kestrova::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::string_view Unreachable = "The portal cannot be reached";
constexpr std::string_view Untrusted = "The portal's certificate is not trusted";
// When the portal comes back, the retry then due comes within the backoff's
// step of that moment (4 s for a portal back 5 s after the first failure);
// the bound leaves room for a slow machine, and is far below what a user
// would take to give up.
constexpr milliseconds BackWithin = seconds(15);

std::string page(const std::string& title, const std::string& body) {
  return "<!doctype html><title>" + title + "</title>" + body;
}

std::string title_of(WebKitWebView* view) {
  const gchar* title = webkit_web_view_get_title(view);
  return title ? title : "";
}

bool wait_for_title(WebKitWebView* view, std::string_view title, milliseconds limit = DefaultWait) {
  return wait_until([&] { return title_of(view) == title && !webkit_web_view_is_loading(view); }, limit);
}

// The main-frame failures the engine reports, whoever handles them; made
// once a web view exists (the signal does not before).
struct Failures {
  std::vector<std::string> seen;  // "<failing URI> <domain> <code>"
  EmissionWatch watch{WEBKIT_TYPE_WEB_VIEW, "load-failed", [this](const GValue* parameters) {
                        const auto* error = static_cast<const GError*>(g_value_get_boxed(&parameters[3]));
                        seen.push_back(std::string(g_value_get_string(&parameters[2])) + " " +
                                       g_quark_to_string(error->domain) + " " + std::to_string(error->code));
                      }};
};

// Runs the main loop for `time`, for what must not happen in it.
void run_for(milliseconds time) {
  bool over = false;
  g_timeout_add(static_cast<guint>(time.count()), [](gpointer done) {
    *static_cast<bool*>(done) = true;
    return G_SOURCE_REMOVE;
  }, &over);
  wait_until([&] { return over; }, time + seconds(5));
}

// The lines of `output` the app wrote about failed loads.
std::vector<std::string> failure_lines(const std::string& output) {
  return lines_starting_with(output, "kestrova: a page could not be loaded");
}

const std::string RefusedLine =
    "kestrova: a page could not be loaded: the connection was refused (Could not connect to localhost: Connection "
    "refused); the window shows a notice and tries again by itself";

TEST(LoadFailure, APortalAwayAtLaunchIsShownByItselfOnceItIsBack) {
  TestPortal portal;
  portal.add_page("/login", page("Sign in", "<p>Welcome</p>"));
  portal.stop();
  ::testing::internal::CaptureStderr();
  PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  // Before the main loop runs: the launch's load has not failed yet.
  Failures failures;
  // The portal comes back five seconds after the launch, whatever the window does.
  g_timeout_add_seconds(5, [](gpointer away) {
    static_cast<TestPortal*>(away)->start();
    return G_SOURCE_REMOVE;
  }, &portal);

  ASSERT_TRUE(wait_for_title(view, Unreachable)) << title_of(view);
  EXPECT_EQ(page_value(view, "document.getElementById('try-again').href"), portal.url("/login"));
  EXPECT_EQ(page_value(view, "document.scripts.length"), 0);

  ASSERT_TRUE(wait_until([&] { return portal.request_count("/login") == 1; }, seconds(5) + BackWithin));
  ASSERT_TRUE(wait_for_title(view, "Sign in")) << title_of(view);
  EXPECT_EQ(page_value(view, "document.body.textContent"), "Welcome");
  // The launch's load and at least the retry two seconds on failed, each refused.
  ASSERT_GE(failures.seen.size(), 2u);
  for (const auto& failure : failures.seen) EXPECT_EQ(failure, portal.url("/login") + " g-io-error-quark 39");
  EXPECT_EQ(failure_lines(::testing::internal::GetCapturedStderr()), std::vector<std::string>{RefusedLine})
      << "one line for the kind, not one per retry";
}

TEST(LoadFailure, APortalPageLinkedWhileThePortalIsAwayIsShownByItselfOnceItIsBack) {
  TestPortal portal;
  portal.add_page("/login", page("Sign in", "<a id=visit href='/visit?day=2'>Your visit</a>"));
  portal.add_page("/visit", page("Your visit", "<p>Tuesday</p>"));
  PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_title(view, "Sign in"));
  portal.stop();
  ::testing::internal::CaptureStderr();

  ASSERT_EQ(page_value(view, "(document.getElementById('visit').click(), true)"), true);
  ASSERT_TRUE(wait_for_title(view, Unreachable)) << title_of(view);
  const std::string visit = portal.url("/visit?day=2");
  EXPECT_EQ(page_value(view, "location.href"), visit);
  EXPECT_EQ(page_value(view, "document.getElementById('try-again').href"), visit);

  portal.start();
  ASSERT_TRUE(wait_for_title(view, "Your visit", BackWithin)) << title_of(view);
  EXPECT_EQ(page_value(view, "location.href"), visit);
  EXPECT_EQ(portal.request_count("/visit?day=2"), 1);
  const auto lines = failure_lines(::testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], RefusedLine);
}

TEST(LoadFailure, TheNetworksReturnTriesAgainAtOnce) {
  TestPortal portal;
  portal.add_page("/login", page("Sign in", "<p>Welcome</p>"));
  portal.stop();
  PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_title(view, Unreachable)) << title_of(view);
  portal.start();
  // As the desktop reports it: the network went, and came back.
  GNetworkMonitor* network = g_network_monitor_get_default();
  g_signal_emit_by_name(network, "network-changed", FALSE);
  EXPECT_FALSE(webkit_web_view_is_loading(view));
  g_signal_emit_by_name(network, "network-changed", TRUE);
  // Not on the backoff, which would wait for the main loop: the load started within the report.
  EXPECT_TRUE(webkit_web_view_is_loading(view));
  ASSERT_TRUE(wait_for_title(view, "Sign in")) << title_of(view);
}

TEST(LoadFailure, ALoadTheUserStopsIsLeftAsTheEngineLeavesIt) {
  TestPortal portal;
  portal.add_page("/login", page("Sign in", "<p>Welcome</p>"));
  // Answered never, so that the load is still on when it is stopped.
  int asked = 0;
  portal.add_handler("/slow", [&](SoupServerMessage* message) {
    soup_server_message_pause(message);
    ++asked;
  });
  PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_title(view, "Sign in"));
  ::testing::internal::CaptureStderr();
  Failures failures;

  webkit_web_view_load_uri(view, portal.url("/slow").c_str());
  ASSERT_TRUE(wait_until([&] { return asked == 1; }));
  webkit_web_view_stop_loading(view);
  ASSERT_TRUE(wait_until([&] { return failures.seen.size() == 1; }));
  ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
  EXPECT_EQ(title_of(view), "Sign in");
  EXPECT_EQ(page_value(view, "document.body.textContent"), "Welcome");
  EXPECT_EQ(failure_lines(::testing::internal::GetCapturedStderr()), std::vector<std::string>{});
}

TEST(LoadFailure, AnUntrustedCertificateIsShownAndNeverBypassedOrRetried) {
  TestPortal portal;
  portal.add_page("/login", page("Sign in", "<p>Welcome</p>"));
  // On the same host, with a certificate the app's web context does not trust.
  TestPortal impostor;
  impostor.add_page("/visit", page("Your visit", "<p>Tuesday</p>"));
  PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_title(view, "Sign in"));
  ::testing::internal::CaptureStderr();
  int loads = 0;
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer count) {
                     if (event == WEBKIT_LOAD_STARTED) ++*static_cast<int*>(count);
                   }),
                   &loads);

  // WebKitGTK reports the certificate now and then as a cancelled
  // connection first (see the GTK backend); the retry then meets it.
  webkit_web_view_load_uri(view, impostor.url("/visit").c_str());
  ASSERT_TRUE(wait_for_title(view, Untrusted)) << title_of(view);
  EXPECT_EQ(page_value(view, "document.getElementById('try-again').href"), impostor.url("/visit"));
  const int loads_by_then = loads;
  // Nothing happens in the time a retry would have come, and longer.
  run_for(2 * shell::LoadFailureRecovery::Backoff.front());
  EXPECT_EQ(loads, loads_by_then);
  EXPECT_EQ(title_of(view), Untrusted);
  EXPECT_TRUE(impostor.requests().empty()) << "nothing was sent to it";
  EXPECT_EQ(lines_starting_with(::testing::internal::GetCapturedStderr(),
                                "kestrova: a page could not be loaded: the host's certificate"),
            std::vector<std::string>{"kestrova: a page could not be loaded: the host's certificate could not be "
                                     "verified (its issuer is not trusted); the window shows a notice and does not "
                                     "try again by itself"});
}

}  // namespace
}  // namespace kestrova::testing
