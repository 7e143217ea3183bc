// The page bridge on the real engine: what the scripts give portal pages and
// what they refuse, and requests from the local page over both transports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The app headers come before X11's, whose macros clash with their names.
#include "assets/local_content.h"
#include "recording_launcher.h"
#include "shell/app/app_state.h"
#include "shell/bridge/bridge_host.h"
#include "shell/bridge/bridge_names.h"
#include "support/emission_watch.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/x11.h"

namespace kestrova::testing {
namespace {

using nlohmann::json;

const std::string Bridge = "window." + std::string(shell::PageBridgeName);
const std::string LocalPage = std::string(assets::LocalContentScheme) + "://localhost/";

// A portal page that notes what reaches it: unhandled rejections, whether a
// click's default was prevented by the time it reached the page's window
// listener and with which modifiers, mousedowns on the document, and console warnings.
std::string portal_page(const std::string& body, const std::string& head = "") {
  return "<!doctype html><title>Portal</title>" + head +
         "<style>a, div { display: block; font-size: 28px; margin: 6px; }</style><script>"
         "window.seen = {rejections: [], clicks: [], mousedowns: 0, warnings: [], errors: []};"
         "addEventListener('unhandledrejection', e => seen.rejections.push(String(e.reason)));"
         "addEventListener('error', e => seen.errors.push(String(e.message)));"
         "addEventListener('click', e => seen.clicks.push([e.defaultPrevented,"
         " ['ctrlKey', 'shiftKey', 'metaKey', 'altKey'].filter(k => e[k]).join()]));"
         "document.addEventListener('mousedown', () => ++seen.mousedowns);"
         "const warn = console.warn; console.warn = (...a) => { seen.warnings.push(a.join(' ')); warn(...a); };"
         "</script>" +
         body;
}

std::string refusal(const std::string& key) { return "Command " + key + " not allowed by ACL"; }

// What a request's promise came to: ["resolved", value] or ["rejected", error].
std::string outcome(const std::string& promise) {
  return "(" + promise + ").then(v => ['resolved', v], e => ['rejected', e])";
}

std::string request(const std::string& key, const std::string& payload = "undefined") {
  return Bridge + ".request(" + js_string(key) + ", " + payload + ")";
}

// The app's shown windows; a print dialog would be one more.
int visible_windows() {
  GList* all = gtk_window_list_toplevels();
  int visible = 0;
  for (GList* item = all; item; item = item->next) visible += gtk_widget_get_visible(GTK_WIDGET(item->data)) ? 1 : 0;
  g_list_free(all);
  return visible;
}

// A key held down through the X server while the test acts, as a user holds
// a modifier while clicking.
class HeldKey {
 public:
  HeldKey(X11Client& x11, std::string name) : x11_(x11), name_(std::move(name)) { x11_.key(name_, true); }
  ~HeldKey() { x11_.key(name_, false); }
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;

 private:
  X11Client& x11_;
  std::string name_;
};

// The script messages the web view's content manager receives.
class ScriptMessages {
 public:
  int received() const { return received_; }

 private:
  int received_ = 0;
  EmissionWatch watch_{WEBKIT_TYPE_USER_CONTENT_MANAGER, "script-message-received",
                       [this](const GValue*) { ++received_; }};
};

class PortalPage : public ::testing::Test {
 protected:
  // Opens `body` as the portal's login page.
  WebKitWebView* open(const std::string& body, const std::string& head = "") {
    portal_.add_page("/login", portal_page(body, head));
    app_.emplace(portal_, "/login", test::RecordingLauncher::path());
    WebKitWebView* view = app_->web_view();
    EXPECT_TRUE(wait_for_load(view, portal_.url("/login")));
    return view;
  }
  std::vector<std::vector<std::string>> launches() const {
    std::vector<std::vector<std::string>> argvs;
    for (const auto& record : launcher_.records()) argvs.push_back(record.argv);
    return argvs;
  }

  test::RecordingLauncher launcher_;
  TestPortal portal_;
  X11Client x11_;
  std::optional<PortalApp> app_;
};

struct LinkClick {
  const char* name;
  const char* link;      // markup of the link #go
  const char* modifier;  // keysym held during the click, or nullptr
  const char* modifiers;  // the modifiers the page sees on the click
  // Where it goes: an address handed to the desktop, or a portal path the
  // window loads.
  const char* handed_off;
  const char* loads = nullptr;
  // The click is made by the page with this modifier instead: GTK 3 never
  // puts Meta in the state of an X event, so the engine never sets metaKey.
  const char* page_modifier = nullptr;

  friend void PrintTo(const LinkClick& click, std::ostream* out) { *out << click.name; }
};

// A link meant for a new window goes where the same link clicked plainly
// goes, through the window's navigation rule: no window opens, and the page
// sees its click go ahead.
const LinkClick link_clicks[] = {
    {"NewWindow", "<a id=go target=_blank href='https://other.example/x'>Away</a>", nullptr, "",
     "https://other.example/x"},
    {"NewWindowForMail", "<a id=go target=_blank href='mailto:care@other.example'>Mail</a>", nullptr, "",
     "mailto:care@other.example"},
    {"NewWindowOnThePortal", "<a id=go target=_blank href='/elsewhere'>Here</a>", nullptr, "", nullptr, "/elsewhere"},
    {"Shift", "<a id=go href='https://other.example/x'>Away</a>", "Shift_L", "shiftKey", "https://other.example/x"},
    {"Control", "<a id=go href='https://other.example/x'>Away</a>", "Control_L", "ctrlKey", "https://other.example/x"},
    {"ControlOnThePortal", "<a id=go href='/elsewhere'>Here</a>", "Control_L", "ctrlKey", nullptr, "/elsewhere"},
    {"InsideALink", "<a target=_blank href='https://other.example/x'><span id=go>Away</span></a>", nullptr, "",
     "https://other.example/x"},
    {"Meta", "<a id=go href='https://other.example/x'>Away</a>", nullptr, "metaKey", "https://other.example/x",
     nullptr, "metaKey"},
    {"Alt", "<a id=go href='https://other.example/x'>Away</a>", "Alt_L", "altKey", "https://other.example/x"},
    {"Plain", "<a id=go href='https://other.example/x'>Away</a>", nullptr, "", "https://other.example/x"},
};

class LinkClicks : public PortalPage, public ::testing::WithParamInterface<LinkClick> {};

TEST_P(LinkClicks, GoWhereThePlainClickGoesAndOpenNoWindow) {
  const LinkClick& click = GetParam();
  portal_.add_page("/elsewhere", portal_page("<p>Elsewhere</p>"));
  WebKitWebView* view = open(click.link);
  const int windows = visible_windows();
  {
    std::optional<HeldKey> held;
    if (click.modifier) held.emplace(x11_, click.modifier);
    if (click.page_modifier) {
      ASSERT_EQ(page_value(view, "document.querySelector('#go').dispatchEvent(new MouseEvent('click', {bubbles: "
                                 "true, cancelable: true, composed: true, " + std::string(click.page_modifier) +
                                 ": true}))"),
                true);
    } else {
      ASSERT_TRUE(click_element(x11_, view, "#go"));
    }
    // The window leaves a page whose link it follows: that it does shows
    // the click went ahead.
    if (click.handed_off) {
      ASSERT_TRUE(wait_for_condition(view, "seen.clicks.length === 1"));
    }
  }
  if (click.handed_off) {
    // Nothing took the click over, and nothing was asked of the host.
    EXPECT_EQ(page_value(view, "seen"), (json{{"rejections", json::array()},
                                              {"clicks", {{false, click.modifiers}}},
                                              {"mousedowns", click.page_modifier ? 0 : 1},
                                              {"warnings", json::array()},
                                              {"errors", json::array()}}));
    ASSERT_TRUE(wait_until([&] { return !launches().empty(); }));
    EXPECT_EQ(launches(), (std::vector<std::vector<std::string>>{{test::RecordingLauncher::path(), click.handed_off}}));
    EXPECT_STREQ(webkit_web_view_get_uri(view), portal_.url("/login").c_str());
  } else {
    ASSERT_TRUE(wait_for_load(view, portal_.url(click.loads)));
    EXPECT_EQ(portal_.request_count(click.loads), 1);
    EXPECT_TRUE(launches().empty());
  }
  EXPECT_EQ(visible_windows(), windows);
}

INSTANTIATE_TEST_SUITE_P(PortalPage, LinkClicks, ::testing::ValuesIn(link_clicks),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(PortalPage, EveryRequestIsRefusedWithItsKeyAndNothingRuns) {
  struct Row {
    std::string action;
    std::string key;
  };
  const Row rows[] = {
      {"window.print()", "plugin:webview|print"},
      {request("plugin:window|title"), "plugin:window|title"},
      {request("plugin:app|version"), "plugin:app|version"},
      {request("plugin:opener|open_url", "{url: 'https://other.example/'}"), "plugin:opener|open_url"},
      {request("plugin:event|listen", "{event: 'x', handler: 1}"), "plugin:event|listen"},
      // Keys without the prefix are judged too when the page is remote.
      {request("version"), "version"},
  };
  WebKitWebView* view = open("<p>Portal</p>");
  const int windows = visible_windows();
  for (const auto& row : rows) {
    EXPECT_EQ(page_value(view, outcome(row.action)), (json{"rejected", refusal(row.key)})) << row.action;
  }
  EXPECT_EQ(visible_windows(), windows);
  EXPECT_TRUE(launches().empty());
  EXPECT_EQ(app_->handle().state<shell::BridgeHost>()->events().listener_count(), 0u);
}

TEST_F(PortalPage, PresenceFlagAndBridgeAreFixedAndFramesHaveNeither) {
  portal_.add_page("/frame", "<!doctype html><title>Frame</title><p>Inside</p>");
  WebKitWebView* view = open("<iframe src='/frame'></iframe>");
  ASSERT_TRUE(wait_for_condition(view, "frames[0].document.readyState === 'complete' && "
                                       "frames[0].location.pathname === '/frame'"));
  const std::string flag = std::string(shell::PresenceFlagName);
  const std::string bridge = std::string(shell::PageBridgeName);

  for (const auto& name : {flag, bridge}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(page_value(view, "(({writable, enumerable, configurable}) => [writable, enumerable, configurable])"
                               "(Object.getOwnPropertyDescriptor(window, " + js_string(name) + "))"),
              (json{false, false, false}));
    EXPECT_EQ(page_value(view, "Object.keys(window).includes(" + js_string(name) + ")"), false);
    // Assignment is ignored, or throws in strict code; deleting fails.
    EXPECT_EQ(page_value(view, "(() => { 'use strict'; const before = window[" + js_string(name) + "];"
                               " let thrown = '';"
                               " try { window[" + js_string(name) + "] = 0; } catch (e) { thrown = e.name; }"
                               " new Function('name', 'window[name] = 1')(" + js_string(name) + ");"
                               " return [thrown, Reflect.deleteProperty(window, " + js_string(name) + "),"
                               " window[" + js_string(name) + "] === before]; })()"),
              (json{"TypeError", false, true}));
  }
  EXPECT_EQ(page_value(view, "window." + flag), true);
  EXPECT_EQ(page_value(view, "[typeof " + Bridge + ".request, typeof window.ipc.postMessage, " + Bridge +
                                 ".labels.window, " + Bridge + ".mode.pattern]"),
            (json{"function", "function", "main", "brownfield"}));

  EXPECT_EQ(page_value(view, "[typeof frames[0][" + js_string(flag) + "], typeof frames[0][" + js_string(bridge) +
                                 "], typeof frames[0].ipc]"),
            (json{"undefined", "undefined", "undefined"}));
}

TEST_F(PortalPage, PressOnADragRegionSelectsNothingAndIsRefused) {
  const std::string attribute = std::string(shell::DragRegionAttribute);
  struct Row {
    std::string selector;
    bool region;
  };
  // The attribute without a value covers only the element itself; "deep"
  // covers what it contains; a clickable element inside is never a region.
  const Row rows[] = {
      {"#region", true},
      {"#deep-inner", true},
      {"#plain", false},
      {"#shallow-inner", false},
      {"#deep-focusable", false},
  };
  WebKitWebView* view = open(
      "<div id=region " + attribute + ">Drag the window by this line of text</div>"
      "<div " + attribute + "=deep><span id=deep-inner>Text deep inside a region</span></div>"
      "<div id=plain>Select this plain line of text here</div>"
      "<div " + attribute + "><span id=shallow-inner>Text inside a shallow region</span></div>"
      "<div " + attribute + "=deep><span id=deep-focusable tabindex=0>Focusable text deep in a region</span></div>"
      "<script>document.addEventListener('mouseup', () => ++seen.mouseups); seen.mouseups = 0;</script>");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.selector);
    ASSERT_EQ(page_value(view, "(() => { getSelection().removeAllRanges(); seen.rejections = [];"
                               " seen.mousedowns = 0; seen.mouseups = 0; return true; })()"),
              true);
    const auto box = page_value(view, "(r => [r.left, r.right, (r.top + r.bottom) / 2])(document.querySelector(" +
                                          js_string(row.selector) + ").getBoundingClientRect())");
    ASSERT_TRUE(box.is_array());
    const int left = box[0].get<int>() + 3;
    const int right = box[1].get<int>() - 3;
    const int middle = box[2].get<int>();
    // Press at the text's start and sweep to its end, as a user selects.
    const auto start = window_point(view, left, middle);
    x11_.move_pointer(start.window, start.x, start.y);
    x11_.pointer_button(Button1, true);
    for (int step = 1; step <= 8; ++step) {
      const auto at = window_point(view, left + (right - left) * step / 8, middle);
      x11_.move_pointer(at.window, at.x, at.y);
    }
    x11_.pointer_button(Button1, false);
    ASSERT_TRUE(wait_for_condition(view, "seen.mouseups === 1"));
    if (row.region) {
      ASSERT_TRUE(wait_for_condition(view, "seen.rejections.length === 1"));
      EXPECT_EQ(page_value(view, "[getSelection().toString(), seen.mousedowns, seen.rejections]"),
                (json{"", 0, {refusal("plugin:window|start_dragging")}}));
    } else {
      EXPECT_EQ(page_value(view, "[getSelection().toString() !== '', seen.mousedowns, seen.rejections]"),
                (json{true, 1, json::array()}));
    }
  }
}

// A message held back from the host until the page that sent it is gone, as
// when a command answers late.
class HeldMessage {
 public:
  explicit HeldMessage(WebKitWebView* view)
      : manager_(webkit_web_view_get_user_content_manager(view)),
        signal_(g_signal_lookup("script-message-received", WEBKIT_TYPE_USER_CONTENT_MANAGER)) {
    g_signal_handlers_block_matched(manager_, G_SIGNAL_MATCH_ID, signal_, 0, nullptr, nullptr, nullptr);
    catcher_ = g_signal_connect(manager_, "script-message-received", G_CALLBACK(&caught), this);
  }
  ~HeldMessage() {
    if (message_) webkit_javascript_result_unref(message_);
  }
  HeldMessage(const HeldMessage&) = delete;
  HeldMessage& operator=(const HeldMessage&) = delete;

  bool held() const { return message_ != nullptr; }
  // Hands the message to the host's handler as if it arrived now.
  void release() {
    g_signal_handler_disconnect(manager_, catcher_);
    g_signal_handlers_unblock_matched(manager_, G_SIGNAL_MATCH_ID, signal_, 0, nullptr, nullptr, nullptr);
    const std::string detailed = "script-message-received::" + std::string(shell::MessageHandlerName);
    g_signal_emit_by_name(manager_, detailed.c_str(), message_);
  }

 private:
  static void caught(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
    auto* held = static_cast<HeldMessage*>(self);
    if (!held->message_) held->message_ = webkit_javascript_result_ref(message);
  }

  WebKitUserContentManager* manager_;
  guint signal_;
  gulong catcher_ = 0;
  WebKitJavascriptResult* message_ = nullptr;
};

TEST_F(PortalPage, AnAnswerForTheReplacedPageNeverReachesTheNewOne) {
  // The page's own rule blocks the request scheme, so the transport falls
  // back to the message handler, whose answer goes to whatever page is shown.
  WebKitWebView* view =
      open("<p>First</p>", "<meta http-equiv=Content-Security-Policy content=\"connect-src 'self'\">");
  portal_.add_page("/next", portal_page("<p>Next</p>"));
  HeldMessage message(view);
  ASSERT_EQ(page_value(view, "(" + outcome(request("plugin:window|title")) + ", true)"), true);
  ASSERT_TRUE(wait_until([&] { return message.held(); }));

  webkit_web_view_load_uri(view, portal_.url("/next").c_str());
  ASSERT_TRUE(wait_for_load(view, portal_.url("/next")));
  message.release();

  ASSERT_TRUE(wait_for_condition(view, "seen.warnings.length === 1"));
  EXPECT_EQ(page_value(view, "[seen.warnings[0].startsWith('[kestrova] no callback with id'), seen.rejections,"
                             " seen.errors, " + Bridge + ".callbacks.size]"),
            (json{true, json::array(), json::array(), 0}));
  // The new page's own requests are answered as usual.
  EXPECT_EQ(page_value(view, outcome(request("plugin:window|title"))),
            (json{"rejected", refusal("plugin:window|title")}));
}

// The local page, in the main window: the one page whose requests the
// permission set allows.
class LocalPageTest : public ::testing::Test {
 protected:
  LocalPageTest() : app_(portal_) {
    portal_.add_page("/login", "<!doctype html><title>Login</title>");
    view_ = app_.web_view();
    EXPECT_TRUE(wait_for_load(view_, portal_.url("/login")));
    webkit_web_view_load_uri(view_, LocalPage.c_str());
    EXPECT_TRUE(wait_for_load(view_, LocalPage));
  }

  TestPortal portal_;
  PortalApp app_;
  WebKitWebView* view_ = nullptr;
};

TEST_F(LocalPageTest, RequestsAreAnsweredOverTheSchemeAndOverTheMessageHandler) {
  struct Row {
    std::string key;
    json answer;
  };
  // What the request's head settles: answered over the scheme, body unread.
  const Row settled[] = {
      {"version", {"rejected", "Command version not found"}},
      // A family the permission set does not name is refused before it is looked for.
      {"plugin:nosuch|x", {"rejected", refusal("plugin:nosuch|x")}},
      {"plugin:tray|new", {"rejected", "Command new not found"}},
      {"plugin:opener|open_url", {"rejected", refusal("plugin:opener|open_url")}},
      {"plugin:Window|title", {"rejected", refusal("plugin:Window|title")}},
  };
  // Commands that run with an empty body: the page states its length, so
  // the host runs them without asking the engine for the body.
  const struct {
    std::string key;
    std::string payload;
    json answer;
  } empty[] = {
      {"plugin:app|version", "new Uint8Array(0)", {"resolved", "0.1.0"}},
      {"plugin:app|name", "[]", {"resolved", "Kestrova"}},
      {"plugin:app|version", "new ArrayBuffer(0)", {"resolved", "0.1.0"}},
  };
  // Commands that run. WebKitGTK cannot be asked for a request's body (see
  // the GTK backend's schemes), so the scheme fails them and the transport
  // turns to the message handler, for them and for every later request.
  const Row run[] = {
      {"plugin:app|version", {"resolved", "0.1.0"}},
      {"plugin:app|name", {"resolved", "Kestrova"}},
  };
  ScriptMessages messages;
  for (const auto& row : settled) {
    EXPECT_EQ(page_value(view_, outcome(request(row.key))), row.answer) << "scheme: " << row.key;
  }
  for (const auto& row : empty) {
    EXPECT_EQ(page_value(view_, outcome(request(row.key, row.payload))), row.answer) << "scheme: " << row.payload;
  }
  EXPECT_EQ(messages.received(), 0);
  for (const auto& row : run) {
    EXPECT_EQ(page_value(view_, outcome(request(row.key))), row.answer) << "message: " << row.key;
  }
  EXPECT_EQ(messages.received(), static_cast<int>(std::size(run)));

  // An answer the page cannot read counts as a failed scheme too.
  webkit_web_view_reload(view_);
  ASSERT_TRUE(wait_for_load(view_, LocalPage));
  EXPECT_EQ(page_value(view_, "(() => { const json = Response.prototype.json;"
                              " Response.prototype.json = () => Promise.reject(new SyntaxError('unreadable'));"
                              " const answer = " + outcome(request("version")) + ";"
                              " answer.then(() => { Response.prototype.json = json; }, () => {"
                              " Response.prototype.json = json; }); return answer; })()"),
            (json{"rejected", "Command version not found"}));
  EXPECT_EQ(messages.received(), static_cast<int>(std::size(run)) + 1);
}

TEST_F(LocalPageTest, FileDropEventsReachListenersRegisteredThroughTheEventCommands) {
  // Two listeners of the drop and one of another event; the first drop
  // reaches both, then the first is removed the way the page's API removes it.
  ASSERT_EQ(page_value(view_, "(async () => { window.got = {a: [], b: [], other: []};"
                              " const listen = async (event, into) => {"
                              "   const handler = " + Bridge + ".register_callback(e => got[into].push(e));"
                              "   return " + request("plugin:event|listen", "{event, handler}") + "; };"
                              " window.ids = {a: await listen('file-drop:drop', 'a')};"
                              " ids.b = await listen('file-drop:drop', 'b');"
                              " ids.other = await listen('file-drop:enter', 'other');"
                              " return true; })()"),
            true);
  // A drop on the web view is told through emit_to_pages (web_content_test's
  // Drops); from there on it is the bridge's.
  const json drop = {{"paths", {"/home/user/report one.txt"}}, {"position", {{"x", 340}, {"y", 260}}}};
  app_.handle().internals().emit_to_pages("main", "file-drop:drop", drop);
  ASSERT_TRUE(wait_for_condition(view_, "got.a.length === 1 && got.b.length === 1"));
  const json ids = page_value(view_, "ids");
  EXPECT_NE(ids["a"], ids["b"]);
  EXPECT_EQ(page_value(view_, "got"),
            (json{{"a", {{{"event", "file-drop:drop"}, {"payload", drop}, {"id", ids["a"]}}}},
                  {"b", {{{"event", "file-drop:drop"}, {"payload", drop}, {"id", ids["b"]}}}},
                  {"other", json::array()}}));

  ASSERT_EQ(page_value(view_, "(async () => { window." + std::string(shell::EventListenersName) +
                                  ".unregister_listener('file-drop:drop', ids.a);"
                                  " await " +
                                  request("plugin:event|unlisten", "{event: 'file-drop:drop', event_id: ids.a}") +
                                  "; return true; })()"),
            true);
  app_.handle().internals().emit_to_pages("main", "file-drop:drop", drop);
  ASSERT_TRUE(wait_for_condition(view_, "got.b.length === 2"));
  EXPECT_EQ(page_value(view_, "[got.a.length, got.other.length]"), (json{1, 0}));
}

}  // namespace
}  // namespace kestrova::testing
