// Which navigations the portal window loads, and which it hands to the
// desktop, on the real engine with the test portal and a recording launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "recording_launcher.h"
#include "shell/app/app_state.h"
#include "support/emission_watch.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/x11.h"

namespace kestrova::testing {
namespace {

using Argv = std::vector<std::string>;

// Links the tests click; each is a block big enough to hit with the pointer.
std::string portal_page(const std::string& body) {
  return "<!doctype html><title>Portal</title><style>a, button { display: block; font-size: 28px; margin: "
         "6px; }</style>" +
         body;
}

std::string port_of(const TestPortal& portal) {
  const std::string origin = portal.origin();
  return origin.substr(origin.rfind(':') + 1);
}

// Marks the documents now shown in the window and its frames, so a later look
// tells whether any of them was replaced.
void mark_documents(WebKitWebView* view) {
  ASSERT_EQ(
      evaluate_json(
          view,
          "(() => { window.kept = true; window.marked_frames = frames.length;"
          " for (let i = 0; i < frames.length; ++i) { try { frames[i].kept = true; } catch (e) {} } return true; })()"),
      "true");
}

bool documents_kept(WebKitWebView* view) {
  return evaluate_json(view,
                       "window.kept === true && Array.from({length: window.marked_frames}, (_, i) => frames[i])"
                       ".every(f => { try { return f.kept === true; } catch (e) { return false; } })") == "true";
}

// Has the page load `path` from the portal in a new frame and waits until the
// portal gets the request. The engine submits navigations in the order they
// start, so every navigation started before this one has been decided, and
// any hand-off's launcher started, when it returns.
bool settle(WebKitWebView* view, TestPortal& portal, const std::string& path) {
  portal.add_page(path.substr(0, path.find('?')), "<!doctype html><title>later</title>");
  evaluate_json(view, "(() => { const f = document.createElement('iframe'); f.src = " + js_string(path) +
                          "; document.body.append(f); return true; })()");
  return wait_until([&] { return portal.request_count(path) == 1; });
}

// The URLs the engine submits for decision, seen as each is submitted; the
// window's handler has answered by the time the main loop runs again.
class SubmittedNavigations {
 public:
  long starting_with(std::string_view prefix) const {
    return std::ranges::count_if(uris_, [&](const std::string& uri) { return uri.starts_with(prefix); });
  }

 private:
  std::vector<std::string> uris_;
  EmissionWatch watch_{WEBKIT_TYPE_WEB_VIEW, "decide-policy", [this](const GValue* values) {
                         if (g_value_get_enum(&values[2]) == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return;
                         auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&values[1]));
                         WebKitNavigationAction* action =
                             webkit_navigation_policy_decision_get_navigation_action(decision);
                         uris_.emplace_back(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
                       }};
};

class NavigationTest : public ::testing::Test {
 protected:
  std::vector<Argv> launches() const {
    std::vector<Argv> argvs;
    for (const auto& record : launcher_.records()) argvs.push_back(record.argv);
    return argvs;
  }
  Argv hand_off(const std::string& url) const { return {test::RecordingLauncher::path(), url}; }

  test::RecordingLauncher launcher_;
  TestPortal portal_;
  X11Client x11_;
};

TEST_F(NavigationTest, LinkToAnotherHostIsHandedOffOnceAndTheWindowKeepsItsPage) {
  portal_.add_page("/login", portal_page("<a id=out href='https://other.example/x'>Elsewhere</a>"));
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  mark_documents(view);

  ASSERT_TRUE(click_element(x11_, view, "#out"));
  ASSERT_TRUE(wait_until([&] { return !launches().empty(); }));
  ASSERT_TRUE(settle(view, portal_, "/later"));

  EXPECT_EQ(launches(), std::vector<Argv>{hand_off("https://other.example/x")});
  EXPECT_STREQ(webkit_web_view_get_uri(view), portal_.url("/login").c_str());
  EXPECT_TRUE(documents_kept(view));
}

// A second click so soon is a double click or a page's loop, not a second
// wish: one browser tab. Another link is handed off at once.
TEST_F(NavigationTest, SameExternalLinkFollowedTwiceInARowIsHandedOffOnce) {
  portal_.add_page("/login", portal_page("<a id=out href='https://other.example/x?a=1'>Elsewhere</a>"
                                         "<a id=other href='https://other.example/y'>Other</a>"));
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));

  ASSERT_TRUE(click_element(x11_, view, "#out"));
  ASSERT_TRUE(wait_until([&] { return launches().size() >= 1; }));
  ASSERT_TRUE(click_element(x11_, view, "#out"));
  ASSERT_TRUE(click_element(x11_, view, "#other"));
  ASSERT_TRUE(wait_until([&] { return launches().size() >= 2; }));
  ASSERT_TRUE(settle(view, portal_, "/later"));

  EXPECT_EQ(launches(), (std::vector<Argv>{hand_off("https://other.example/x?a=1"), hand_off("https://other.example/y")}));
  EXPECT_STREQ(webkit_web_view_get_uri(view), portal_.url("/login").c_str());
}

TEST_F(NavigationTest, PortalNavigationsOfEveryKindLoadInPlace) {
  const std::string upper_case_host = "https://LOCALHOST:" + port_of(portal_);
  portal_.add_page("/login", portal_page("<a id=relative href='/next?via=link'>Relative</a>"
                                         "<a id=upper href='" +
                                         upper_case_host +
                                         "/next?via=upper'>Upper case</a>"
                                         "<form action=/next><input type=hidden name=via value=form>"
                                         "<button id=send>Send</button></form>"));
  portal_.add_page("/next", portal_page("<p>Next</p>"));
  portal_.add_redirect("/hop", portal_.url("/next?via=hop"));
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));

  // One visit after another, each starting where the one before ended.
  const struct {
    const char* name;
    std::function<bool()> navigate;
    std::string lands_on;
    const char* request;  // what reaches the portal; nullptr for a page kept in memory
  } steps[] = {
      {"relative link", [&] { return click_element(x11_, view, "#relative"); }, "/next?via=link", "/next?via=link"},
      {"back", [&] { return webkit_web_view_go_back(view), true; }, "/login", nullptr},
      {"link with the host in upper case", [&] { return click_element(x11_, view, "#upper"); }, "/next?via=upper",
       "/next?via=upper"},
      {"back again", [&] { return webkit_web_view_go_back(view), true; }, "/login", nullptr},
      {"forward", [&] { return webkit_web_view_go_forward(view), true; }, "/next?via=upper", nullptr},
      {"reload", [&] { return webkit_web_view_reload(view), true; }, "/next?via=upper", "/next?via=upper"},
      {"page script", [&] { return evaluate_json(view, "location.href = '/login'").has_value(); }, "/login", "/login"},
      {"form submission", [&] { return click_element(x11_, view, "#send"); }, "/next?via=form", "/next?via=form"},
      {"redirect within the portal", [&] { return evaluate_json(view, "location.href = '/hop'").has_value(); },
       "/next?via=hop", "/next?via=hop"},
  };
  for (const auto& step : steps) {
    const int requests_before = step.request ? portal_.request_count(step.request) : 0;
    ASSERT_TRUE(step.navigate()) << step.name;
    ASSERT_TRUE(wait_for_load(view, portal_.url(step.lands_on))) << step.name;
    if (step.request) {
      EXPECT_EQ(portal_.request_count(step.request), requests_before + 1) << step.name;
    }
  }
  EXPECT_EQ(launches(), std::vector<Argv>{});
}

TEST_F(NavigationTest, RedirectFromThePortalToAnotherHostIsHandedOffAndRefused) {
  portal_.add_page("/login", portal_page("<a id=away href='/away'>Away</a>"));
  portal_.add_redirect("/away", "https://other.example/landing?from=portal");
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  mark_documents(view);

  ASSERT_TRUE(evaluate_json(view, "away.click()"));
  ASSERT_TRUE(wait_until([&] { return !launches().empty(); }));
  ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
  ASSERT_TRUE(settle(view, portal_, "/later"));

  EXPECT_EQ(portal_.request_count("/away"), 1);
  EXPECT_EQ(launches(), std::vector<Argv>{hand_off("https://other.example/landing?from=portal")});
  EXPECT_STREQ(webkit_web_view_get_uri(view), portal_.url("/login").c_str());
  EXPECT_TRUE(documents_kept(view));
}

TEST_F(NavigationTest, FramesOnAnotherHostStayEmptyAndAreHandedOff) {
  portal_.add_page("/login", portal_page("<iframe id=outside src='https://other.example/frame'></iframe>"
                                         "<iframe id=inside src='/inner'></iframe>"));
  portal_.add_page("/inner", portal_page("<p id=text>Inner</p>"));
  portal_.add_page("/frame", portal_page("<p>Framed</p>"));
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  // The window's load ends once its frames have loaded or been stopped.
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));

  // The test portal under a name that is not the portal host: a frame let
  // through would reach it.
  const std::string reachable = "https://127.0.0.1:" + port_of(portal_) + "/frame";
  webkit_web_context_allow_tls_certificate_for_host(shell::backend_of(app.handle()).web_context,
                                                    portal_.certificate(), "127.0.0.1");
  ASSERT_TRUE(evaluate_json(view, "(() => { const f = document.createElement('iframe'); f.id = 'added'; f.src = " +
                                      js_string(reachable) + "; document.body.append(f); return true; })()"));
  ASSERT_TRUE(wait_until([&] { return launches().size() >= 2; }));
  ASSERT_TRUE(settle(view, portal_, "/later"));

  EXPECT_EQ(launches(), (std::vector<Argv>{hand_off("https://other.example/frame"), hand_off(reachable)}));
  EXPECT_EQ(portal_.request_count("/frame"), 0);
  for (const char* frame : {"outside", "added"}) {
    EXPECT_EQ(evaluate_json(view, std::string("[") + frame + ".contentWindow.location.href, " + frame +
                                      ".contentDocument.body?.innerHTML ?? '']"),
              R"(["about:blank",""])")
        << frame;
  }
  EXPECT_EQ(portal_.request_count("/inner"), 1);
  EXPECT_EQ(evaluate_json(view, "inside.contentDocument.getElementById('text').textContent"), R"("Inner")");
}

TEST_F(NavigationTest, NonWebAddressesAreRefusedWithoutHandOff) {
  portal_.add_page("/login", portal_page("<a id=run href='javascript:void(0)'>Script</a>"
                                         "<a id=data href='data:text/html,<title>data</title>'>Data</a>"
                                         "<a id=blank href='about:blank'>Blank</a>"
                                         "<a id=file href='file:///etc/hostname'>File</a>"
                                         "<iframe id=inside src='/inner'></iframe>"));
  portal_.add_page("/inner", portal_page("<p>Inner</p>"));
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  mark_documents(view);
  SubmittedNavigations submitted;

  // WebKit never submits javascript: URLs (they run in the page) nor file:
  // links from a web page (it stops them itself); a link starts its
  // navigation at once, so a later frame load still comes after it. Script
  // navigations start later, so those wait for their decision.
  const struct {
    const char* name;
    const char* trigger;
    const char* submitted_as;  // the URL's start when waited for as a decision
  } cases[] = {
      {"javascript: link", "run.click()", nullptr},
      {"data: link", "data.click()", "data:"},
      {"about:blank link", "blank.click()", "about:blank"},
      {"file: link", "file.click()", nullptr},
      {"data: from a script", "location.href = 'data:text/html,<title>data</title>'", "data:"},
      {"about:blank from a script", "location.href = 'about:blank'", "about:blank"},
      {"blob: from a script",
       "location.href = URL.createObjectURL(new Blob(['<title>blob</title>'], {type: 'text/html'}))", "blob:"},
      {"data: into a frame", "inside.src = 'data:text/html,<title>data</title>'", "data:"},
  };
  int settled = 0;
  for (const auto& c : cases) {
    const long before = c.submitted_as ? submitted.starting_with(c.submitted_as) : 0;
    ASSERT_TRUE(evaluate_json(view, "(" + std::string(c.trigger) + ", true)")) << c.name;
    if (c.submitted_as) {
      ASSERT_TRUE(wait_until([&] { return submitted.starting_with(c.submitted_as) > before; })) << c.name;
    }
    ASSERT_TRUE(settle(view, portal_, "/later?" + std::to_string(++settled))) << c.name;
    EXPECT_STREQ(webkit_web_view_get_uri(view), portal_.url("/login").c_str()) << c.name;
    EXPECT_TRUE(documents_kept(view)) << c.name;
  }
  EXPECT_EQ(launches(), std::vector<Argv>{});
}

}  // namespace
}  // namespace kestrova::testing
