// Which navigations the portal window loads, and which it hands to the
// desktop, on the real engine with the test portal and a recording launcher.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "recording_launcher.h"
#include "shell/app/app_state.h"
#include "support/emission_watch.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/pdf.h"
#include "support/portal_app.h"
#include "support/process_memory.h"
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
// portal gets the request and the frame has loaded. The engine submits
// navigations in the order they start, so every navigation started before
// this one has been decided, and any hand-off's launcher started, when it
// returns; and the test's next step cuts no load of the frame short: on
// Debian 13 (WebKitGTK 2.52, libsoup 3.6) a load cancelled while its
// response came in now and then broke the network process's heap, and its
// next request crashed it.
bool settle(WebKitWebView* view, TestPortal& portal, const std::string& path) {
  portal.add_page(path.substr(0, path.find('?')), "<!doctype html><title>later</title>");
  const std::string address = js_string(path);
  evaluate_json(view, "(() => { const f = document.createElement('iframe'); f.src = " + address +
                          "; f.onload = () => (window.settled = window.settled || []).push(" + address +
                          "); document.body.append(f); return true; })()");
  return wait_until([&] { return portal.request_count(path) == 1; }) &&
         wait_for_condition(view, "window.settled?.includes(" + address + ")");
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

// An embedded frame of another host (a video, a map, a captcha) opens no
// browser tab by itself, whoever made it and whenever.
TEST_F(NavigationTest, FramesOnAnotherHostStayEmptyAndNothingIsHandedOff) {
  portal_.add_page("/login", portal_page("<iframe id=outside src='https://other.example/frame'></iframe>"
                                         "<iframe id=mail src='mailto:care@other.example'></iframe>"
                                         "<iframe id=inside src='/inner'></iframe>"
                                         "<script>addEventListener('load', () => setTimeout(() => {"
                                         " const f = document.createElement('iframe'); f.id = 'timed';"
                                         " f.src = 'https://other.example/timed'; document.body.append(f); }, 50));"
                                         "</script>"));
  portal_.add_page("/inner", portal_page("<p id=text>Inner</p><iframe id=nested src='https://other.example/nested'>"
                                         "</iframe>"));
  portal_.add_page("/frame", portal_page("<p>Framed</p>"));
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  // The window's load ends once its frames have loaded or been stopped.
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  SubmittedNavigations submitted;
  ASSERT_TRUE(wait_for_condition(view, "!!document.getElementById('timed')"));

  // The test portal under a name that is not the portal host: a frame let
  // through would reach it. Added by the test's script, which the engine
  // counts as the user's gesture, and so by a timer of the page's own.
  const std::string reachable = "https://127.0.0.1:" + port_of(portal_) + "/frame";
  webkit_web_context_allow_tls_certificate_for_host(shell::backend_of(app.handle()).web_context,
                                                    portal_.certificate(), "127.0.0.1");
  ASSERT_TRUE(evaluate_json(view, "(() => { const f = document.createElement('iframe'); f.id = 'added'; f.src = " +
                                      js_string(reachable) + "; document.body.append(f);"
                                      " setTimeout(() => { const g = document.createElement('iframe'); g.id = 'later';"
                                      " g.src = " + js_string(reachable + "?later") + "; document.body.append(g);"
                                      " }, 1100); return true; })()"));
  ASSERT_TRUE(wait_until([&] { return submitted.starting_with(reachable + "?later") == 1; }));
  ASSERT_TRUE(settle(view, portal_, "/later"));

  EXPECT_EQ(launches(), std::vector<Argv>{});
  EXPECT_EQ(portal_.request_count("/frame"), 0);
  EXPECT_EQ(portal_.request_count("/frame?later"), 0);
  for (const char* frame : {"outside", "mail", "timed", "added", "later", "inside.contentDocument.all.nested"}) {
    EXPECT_EQ(evaluate_json(view, std::string("[") + frame + ".contentWindow.location.href, " + frame +
                                      ".contentDocument.body?.innerHTML ?? '']"),
              R"(["about:blank",""])")
        << frame;
  }
  EXPECT_EQ(portal_.request_count("/inner"), 1);
  EXPECT_EQ(evaluate_json(view, "inside.contentDocument.getElementById('text').textContent"), R"("Inner")");
}

// A page of many frames, each of whose navigations the window looks into
// the page for, one after another. Each look finds the window objects the
// last one made: the web process stays about as big as the page makes it
// (WebKitGTK 2.52 made them anew for each look, some 190 KB a frame, kept).
TEST_F(NavigationTest, LookingForTheFramesOfManyNavigationsKeepsTheWebProcessSmall) {
  constexpr int Frames = 400;
  constexpr int Navigations = 200;
  constexpr long GrowthBoundKib = 256 * 1024;
  portal_.add_page("/login", portal_page("<p>Frames</p><script>for (let i = 0; i < " + std::to_string(Frames) +
                                         "; ++i) { const f = document.createElement('iframe');"
                                         " f.src = 'https://other.example/frame' + i; document.body.append(f); }"
                                         "</script>"));
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  // The window's load ends once its frames' navigations have been decided.
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  const auto processes = process_tree_memory(getpid());
  const auto web = std::find_if(processes.begin(), processes.end(),
                                [](const ProcessMemory& process) { return process.name == "WebKitWebProces"; });
  ASSERT_NE(web, processes.end());
  const long start_kib = resident_set(web->pid).now_kib;

  SubmittedNavigations submitted;
  ASSERT_TRUE(evaluate_json(view, "(() => { const all = document.querySelectorAll('iframe'); let i = 0;"
                                  " const timer = setInterval(() => {"
                                  " all[i % all.length].src = 'https://other.example/again' + i;"
                                  " if (++i === " + std::to_string(Navigations) +
                                      ") clearInterval(timer); }, 10); return true; })()"));
  const auto grown_kib = [&] { return resident_set(web->pid).peak_kib - start_kib; };
  ASSERT_TRUE(wait_until([&] { return submitted.starting_with("https://other.example/again") == Navigations; }))
      << "the web process grew by " << grown_kib() / 1024 << " MiB";
  ASSERT_TRUE(settle(view, portal_, "/later"));
  const long grown = grown_kib();
  EXPECT_LE(grown, GrowthBoundKib);
  std::printf("%d navigations in a page of %d frames: the web process grew by at most %ld MiB\n", Navigations,
              Frames, grown / 1024);
  EXPECT_EQ(launches(), std::vector<Argv>{});
}

// "Unless the user clicked a link inside that frame": then it goes where
// the same link in the page goes, and the frame keeps its page.
TEST_F(NavigationTest, ALinkTheUserClicksInAFrameIsHandedOff) {
  portal_.add_page("/login", portal_page("<iframe id=inside src='/inner' style='width: 600px; height: 300px'>"
                                         "</iframe>"));
  portal_.add_page("/inner", portal_page("<a id=away href='https://other.example/from-frame'>Away</a>"
                                         "<a id=mail href='mailto:care@other.example'>Mail</a>"));
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  mark_documents(view);

  ASSERT_TRUE(click_element_in_frame(x11_, view, "#inside", "#away"));
  ASSERT_TRUE(wait_until([&] { return launches().size() == 1; }));
  ASSERT_TRUE(click_element_in_frame(x11_, view, "#inside", "#mail"));
  ASSERT_TRUE(wait_until([&] { return launches().size() == 2; }));
  ASSERT_TRUE(settle(view, portal_, "/later"));

  EXPECT_EQ(launches(), (std::vector<Argv>{hand_off("https://other.example/from-frame"),
                                           hand_off("mailto:care@other.example")}));
  EXPECT_TRUE(documents_kept(view));
  EXPECT_EQ(evaluate_json(view, "inside.contentWindow.location.pathname"), R"("/inner")");
}

// A host named to load in the portal's frames (a payment provider's card
// fields): its frame loads, and a link the user clicks in it is handed off;
// the same host at the top level leaves the window.
TEST_F(NavigationTest, ANamedFrameHostLoadsInFramesOnly) {
  const std::string provider = "https://127.0.0.1:" + port_of(portal_);
  portal_.add_page("/login", portal_page("<iframe id=fields src='" + provider +
                                         "/fields' style='width: 600px; height: 200px'></iframe>"));
  // The provider's page is all one link, so a click anywhere on the frame is on it.
  portal_.add_page("/fields", "<!doctype html><style>html, body, a { margin: 0; height: 100%; display: block; }"
                              "</style><a href='https://other.example/terms'>Card number</a>");
  portal_.add_page("/checkout", portal_page("<p>Checkout</p>"));
  // Starting on a page without frames: the provider's certificate is
  // trusted once the app is there.
  portal_.add_page("/", portal_page("<p>Start</p>"));
  PortalApp app(portal_, "/", test::RecordingLauncher::path(), {"127.0.0.1"});
  webkit_web_context_allow_tls_certificate_for_host(shell::backend_of(app.handle()).web_context,
                                                    portal_.certificate(), "127.0.0.1");
  WebKitWebView* view = app.web_view();
  // Not while the window's first load is under way, which WebKitGTK 2.52 at
  // times lost altogether, the second with it.
  ASSERT_TRUE(wait_for_load(view, portal_.url("/")));
  webkit_web_view_load_uri(view, portal_.url("/login").c_str());
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  EXPECT_EQ(portal_.request_count("/fields"), 1);
  // Loaded, and of another origin: the page cannot look into it.
  EXPECT_EQ(evaluate_json(view, "fields.contentDocument === null"), "true");

  ASSERT_TRUE(click_element(x11_, view, "#fields"));
  ASSERT_TRUE(wait_until([&] { return launches().size() == 1; }));
  ASSERT_TRUE(evaluate_json(view, "location.href = " + js_string(provider + "/checkout")));
  ASSERT_TRUE(wait_until([&] { return launches().size() == 2; }));
  ASSERT_TRUE(settle(view, portal_, "/later"));
  EXPECT_EQ(launches(), (std::vector<Argv>{hand_off("https://other.example/terms"), hand_off(provider + "/checkout")}));
  EXPECT_EQ(portal_.request_count("/fields"), 1) << "the frame kept its page";
  EXPECT_EQ(portal_.request_count("/checkout"), 0);
  EXPECT_STREQ(webkit_web_view_get_uri(view), portal_.url("/login").c_str());
}

// "The window never shows the portal's host over cleartext": a link, a
// redirect or a form to its http address goes to its https form instead,
// an explicit port kept; a frame gets nothing. The cleartext server on the
// portal's host (as anyone on the network could answer) is never asked.
TEST_F(NavigationTest, ThePortalsHttpAddressesAreUpgradedAndNoCleartextPageIsShown) {
  TestPortal cleartext(TestPortal::Scheme::http);
  cleartext.add_page("/page", portal_page("<p>Cleartext</p>"));
  cleartext.add_page("/frame", portal_page("<p>Cleartext</p>"));
  const std::string upgraded_port = "http://localhost:" + port_of(portal_);
  const std::string cleartext_page = cleartext.url("/page");
  portal_.add_page("/login", portal_page("<a id=link href='" + upgraded_port + "/next?via=link'>Link</a>"
                                         "<a id=attacker href='" + cleartext_page + "'>Cleartext</a>"
                                         "<form method=post action='" + upgraded_port + "/sent'>"
                                         "<input type=hidden name=note value='x y'><button id=send>Send</button></form>"
                                         "<iframe id=framed src='" + cleartext.url("/frame") + "'></iframe>"));
  portal_.add_page("/next", portal_page("<p>Next</p>"));
  portal_.add_redirect("/hop", upgraded_port + "/next?via=redirect");
  portal_.add_redirect("/hop-away", cleartext_page);
  std::string sent;
  portal_.add_handler("/sent", [&](SoupServerMessage* message) {
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    sent = std::string(soup_server_message_get_method(message)) + " " + std::string(body->data, body->length);
    soup_server_message_set_status(message, 200, nullptr);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, "<p>Sent</p>", 11);
  });
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  std::vector<std::string> committed;
  EmissionWatch commits(WEBKIT_TYPE_WEB_VIEW, "load-changed", [&](const GValue* values) {
    if (g_value_get_enum(&values[1]) != WEBKIT_LOAD_COMMITTED) return;
    committed.emplace_back(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(g_value_get_object(&values[0]))));
  });
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  EXPECT_EQ(evaluate_json(view, "[framed.contentWindow.location.href, framed.contentDocument.body.innerHTML]"),
            R"(["about:blank",""])");

  const struct {
    const char* name;
    std::function<bool()> navigate;
    std::string lands_on;  // the https page shown, or "" when the load cannot be made over https
  } steps[] = {
      {"link", [&] { return click_element(x11_, view, "#link"); }, portal_.url("/next?via=link")},
      {"redirect", [&] { return evaluate_json(view, "location.href = '/hop'").has_value(); },
       portal_.url("/next?via=redirect")},
      {"form", [&] { return click_element(x11_, view, "#send"); }, portal_.url("/sent")},
      {"link to a cleartext server", [&] { return click_element(x11_, view, "#attacker"); }, ""},
      {"redirect to a cleartext server", [&] { return evaluate_json(view, "location.href = '/hop-away'").has_value(); },
       ""},
  };
  int loads = 0;
  for (const auto& step : steps) {
    // A page of its own each time, so a load the last step left behind is
    // not taken for it.
    const std::string start = "/login?" + std::to_string(++loads);
    webkit_web_view_load_uri(view, portal_.url(start).c_str());
    ASSERT_TRUE(wait_until([&] { return portal_.request_count(start) == 1; })) << step.name;
    ASSERT_TRUE(wait_for_load(view, portal_.url(start))) << step.name;
    ASSERT_TRUE(step.navigate()) << step.name;
    if (step.lands_on.empty()) {
      // Its https form is tried, and cannot be had: a plain http server
      // speaks no TLS (and keeps the engine waiting, so the test stops it).
      const std::string tried = "https://localhost:" + port_of(cleartext) + "/page";
      ASSERT_TRUE(wait_until([&] {
        const gchar* uri = webkit_web_view_get_uri(view);
        return uri && uri == tried;
      })) << step.name;
      webkit_web_view_stop_loading(view);
    } else {
      ASSERT_TRUE(wait_for_load(view, step.lands_on)) << step.name;
    }
  }
  EXPECT_EQ(sent, "POST note=x+y") << "the form goes as it was sent";
  EXPECT_EQ(cleartext.requests(), std::vector<std::string>{});
  for (const auto& uri : committed) EXPECT_FALSE(uri.starts_with("http:")) << uri;
  EXPECT_EQ(launches(), std::vector<Argv>{});
}

// A portal that sends its https address back to http would have the
// window go round for ever; the second time round it stops, with a line.
TEST_F(NavigationTest, AnUpgradeLoopStopsWithOneLine) {
  portal_.add_page("/login", portal_page("<p>Login</p>"));
  portal_.add_redirect("/loop", "http://localhost:" + port_of(portal_) + "/loop");
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(evaluate_json(view, "location.href = '/loop'"));
  ASSERT_TRUE(wait_until([&] { return portal_.request_count("/loop") == 3; }));
  ASSERT_TRUE(wait_until([&] { return !webkit_web_view_is_loading(view); }));
  ASSERT_TRUE(settle(view, portal_, "/later"));
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(portal_.request_count("/loop"), 3) << "the first load and two upgrades";
  EXPECT_NE(error.find("kestrova: http://localhost:" + port_of(portal_) +
                       "/loop came back to http after 2 upgrades to https within 10 s"),
            std::string::npos)
      << error;
  EXPECT_STREQ(webkit_web_view_get_uri(view), portal_.url("/login").c_str());
}

// A document the portal made itself (a result it fetched with the user's
// session) through a blob: address of its own origin is the portal's page.
TEST_F(NavigationTest, ThePortalsOwnBlobDocumentsLoadInPlaceAndDataAddressesDoNot) {
  const std::string pdf = pdf_file({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 144] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      pdf_stream("BT /F1 24 Tf 40 60 Td (Invoice 42) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
  portal_.add_page("/invoice.pdf", pdf, "application/pdf");
  portal_.add_page("/login", portal_page(
      "<a id=open>Open the letter</a><iframe id=shown></iframe><script>"
      "const html = URL.createObjectURL(new Blob(['<title>Letter</title><p id=text>Dear patient</p>'],"
      " {type: 'text/html'}));"
      "document.getElementById('open').href = html;"
      "const invoice = () => fetch('/invoice.pdf').then(r => r.blob()).then(b => URL.createObjectURL(b));"
      "</script>"));
  PortalApp app(portal_, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  // Each case loads the page anew; not while the window's first load is
  // under way, which WebKitGTK 2.52 at times lost altogether, the second
  // with it.
  ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
  const auto blob_of_portal = [&] { return "blob:" + portal_.origin() + "/"; };

  const struct {
    const char* name;
    std::string action;
    bool by_click;
    std::string shown;  // what the window or the frame shows: "html", "pdf", or "" (refused)
    bool in_frame;
  } cases[] = {
      {"link to an HTML blob", "#open", true, "html", false},
      {"an HTML blob from a script", "location.href = html", false, "html", false},
      {"a PDF blob from a script", "invoice().then(u => location.href = u)", false, "pdf", false},
      {"a PDF blob in a frame", "invoice().then(u => shown.src = u)", false, "pdf", true},
      {"an HTML blob in a frame", "shown.src = html", false, "html", true},
      {"a data: document", "location.href = 'data:text/html,<p id=text>Data</p>'", false, "", false},
      {"a data: document in a frame", "shown.src = 'data:text/html,<p id=text>Data</p>'", false, "", true},
  };
  int settled = 0;
  for (const auto& c : cases) {
    webkit_web_view_load_uri(view, portal_.url("/login").c_str());
    ASSERT_TRUE(wait_for_load(view, portal_.url("/login"))) << c.name;
    SubmittedNavigations submitted;
    if (c.by_click) {
      ASSERT_TRUE(click_element(x11_, view, c.action)) << c.name;
    } else {
      ASSERT_TRUE(evaluate_json(view, "(" + c.action + ", true)")) << c.name;
    }
    const std::string document = c.in_frame ? "shown.contentDocument" : "document";
    if (c.shown.empty()) {
      ASSERT_TRUE(wait_until([&] { return submitted.starting_with("data:") == 1; })) << c.name;
      ASSERT_TRUE(settle(view, portal_, "/later?" + std::to_string(++settled))) << c.name;
      EXPECT_STREQ(webkit_web_view_get_uri(view), portal_.url("/login").c_str()) << c.name;
      EXPECT_EQ(evaluate_json(view, "shown.contentWindow.location.href"), R"("about:blank")") << c.name;
      continue;
    }
    if (!c.in_frame) {
      ASSERT_TRUE(wait_until([&] {
        const gchar* uri = webkit_web_view_get_uri(view);
        return uri && std::string_view(uri).starts_with(blob_of_portal()) && !webkit_web_view_is_loading(view);
      })) << c.name;
    }
    if (c.shown == "html") {
      EXPECT_TRUE(wait_for_condition(view, document + "?.getElementById('text')?.textContent === 'Dear patient'"))
          << c.name;
    } else {
      EXPECT_TRUE(wait_for_condition(view, document + "?.contentType === 'application/pdf'")) << c.name;
    }
    if (c.in_frame) {
      EXPECT_TRUE(page_value(view, "shown.contentWindow.location.href").get<std::string>().starts_with(blob_of_portal()))
          << c.name;
    }
  }
  EXPECT_EQ(launches(), std::vector<Argv>{});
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
