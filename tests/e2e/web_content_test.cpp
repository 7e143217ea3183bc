// What the portal web view does when a page asks for something that needs
// the host, on the real engine, with real input where the behaviour is input.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "recording_launcher.h"
#include "settings/app_settings.h"
#include "shell/app/app_state.h"
#include "shell/bridge/bridge_names.h"
#include "shell/web_view/content_process.h"
#include "support/app_process.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/x11.h"

// Last: X11's headers define names such as None and Status.
#include <gdk/gdkx.h>

namespace kestrova::testing {
namespace {

std::string page(const std::string& body) {
  return "<!doctype html><title>Portal</title><style>body { margin: 0; } a, button, input { display: block; "
         "font-size: 28px; margin: 8px; }</style>" +
         body;
}

// The X window of the app's window and a point in it, from a point in the page.
// Runs the loop until nothing more is pending, so work queued by a signal is done.
void settle() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

TEST(WebViewSettings, AreThePortalsFixedValues) {
  TestPortal portal;
  portal.add_page("/login", page("<p>Hello</p>"));
  PortalApp app(portal);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  WebKitSettings* settings = webkit_web_view_get_settings(app.web_view());
  EXPECT_TRUE(webkit_settings_get_enable_javascript(settings));
  EXPECT_FALSE(webkit_settings_get_media_playback_requires_user_gesture(settings));
  EXPECT_TRUE(webkit_settings_get_enable_fullscreen(settings));
  EXPECT_TRUE(webkit_settings_get_enable_tabs_to_links(settings));
  EXPECT_FALSE(webkit_settings_get_enable_back_forward_navigation_gestures(settings));
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(settings));
  EXPECT_TRUE(webkit_settings_get_enable_media_stream(settings));
  EXPECT_TRUE(webkit_settings_get_enable_webrtc(settings));
  EXPECT_FALSE(webkit_settings_get_javascript_can_open_windows_automatically(settings));
  EXPECT_EQ(webkit_web_view_get_zoom_level(app.web_view()), 1.0);
  // The engine's own user agent, unchanged.
  WebKitSettings* defaults = webkit_settings_new();
  EXPECT_STREQ(webkit_settings_get_user_agent(settings), webkit_settings_get_user_agent(defaults));
  EXPECT_EQ(evaluate_json(app.web_view(), "navigator.userAgent"),
            nlohmann::json(webkit_settings_get_user_agent(defaults)).dump());
  g_object_unref(defaults);
  EXPECT_EQ(evaluate_json(app.web_view(), "document.fullscreenEnabled"), "true");
}

gboolean record_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                             gpointer actions) {
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    static_cast<std::vector<WebKitContextMenuAction>*>(actions)->push_back(
        webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
  }
  return TRUE;  // seen, not shown
}

TEST(ContextMenu, IsTheEnginesWithoutInspect) {
  TestPortal portal;
  portal.add_page("/login", page("<p id=text>Some text to point at</p>"));
  PortalApp app(portal);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  std::vector<WebKitContextMenuAction> actions;
  g_signal_connect(app.web_view(), "context-menu", G_CALLBACK(record_context_menu), &actions);
  X11Client x11;
  const auto at = window_point(app.web_view(), 400, 400);
  x11.move_pointer(at.window, at.x, at.y);
  x11.pointer_button(3, true);
  x11.pointer_button(3, false);
  ASSERT_TRUE(wait_until([&] { return !actions.empty(); }));
  EXPECT_NE(std::find(actions.begin(), actions.end(), WEBKIT_CONTEXT_MENU_ACTION_RELOAD), actions.end());
  EXPECT_EQ(std::find(actions.begin(), actions.end(), WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT), actions.end());
}

// window.open after the user's click goes where a plain click on a link to
// the same address goes; without one it opens nothing, as pop-up blockers
// have it. Either way the page gets null and no second window opens.
TEST(NewWindows, WindowOpenAfterAClickGoesWhereAPlainClickGoesAndWithoutOneNowhere) {
  const struct {
    const char* name;
    const char* address;
    bool clicked;
    const char* handed_off;  // or nullptr
    const char* loads;       // a portal path the window loads, or nullptr
  } cases[] = {
      {"outside, after a click", "https://pay.example/bill", true, "https://pay.example/bill", nullptr},
      {"mail, after a click", "mailto:care@other.example", true, "mailto:care@other.example", nullptr},
      {"the portal, after a click", "/visit?clicked", true, nullptr, "/visit?clicked"},
      {"outside, by itself", "https://pay.example/ad", false, nullptr, nullptr},
      {"the portal, by itself", "/visit?by-itself", false, nullptr, nullptr},
  };
  test::RecordingLauncher launcher;
  TestPortal portal;
  portal.add_page("/login", page("<p>Login</p>"));
  portal.add_page("/visit", page("<p>Visit</p>"));
  PortalApp app(portal, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal.url("/login")));
  const int toplevels = static_cast<int>(g_list_length(gtk_window_list_toplevels()));
  X11Client x11;
  std::vector<std::vector<std::string>> handed_off;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A click's handler, or the page's own load.
    const std::string path = "/case" + std::to_string(++n);
    const std::string open = "window.opened = String(window.open(" + js_string(c.address) + "))";
    portal.add_page(path, page(c.clicked ? "<button id=open onclick='" + open + "'>Open</button>"
                                         : "<script>addEventListener('load', () => { " + open + " })</script>"));
    webkit_web_view_load_uri(view, portal.url(path).c_str());
    ASSERT_TRUE(wait_for_load(view, portal.url(path)));
    if (c.clicked) {
      ASSERT_TRUE(click_element(x11, view, "#open"));
    }
    if (c.loads) {
      ASSERT_TRUE(wait_for_load(view, portal.url(c.loads)));
    } else {
      ASSERT_TRUE(wait_for_condition(view, "window.opened !== undefined"));
      EXPECT_EQ(evaluate_json(view, "window.opened"), "\"null\"");
      // A round trip through the portal: what the open would have started
      // has been decided by now.
      EXPECT_EQ(evaluate_json(view, "fetch('/visit').then(r => r.status)"), "200");
      EXPECT_STREQ(webkit_web_view_get_uri(view), portal.url(path).c_str());
    }
    if (c.handed_off) {
      handed_off.push_back({test::RecordingLauncher::path(), c.handed_off});
      ASSERT_EQ(launcher.wait_for_records(handed_off.size()).size(), handed_off.size());
    }
    std::vector<std::vector<std::string>> launched;
    for (const auto& record : launcher.records()) launched.push_back(record.argv);
    EXPECT_EQ(launched, handed_off);
    EXPECT_EQ(static_cast<int>(g_list_length(gtk_window_list_toplevels())), toplevels);
  }
  EXPECT_EQ(portal.request_count("/visit?clicked"), 1);
  EXPECT_EQ(portal.request_count("/visit?by-itself"), 0);
}

TEST(WindowClose, FromThePageDoesNothing) {
  TestPortal portal;
  portal.add_page("/login", page("<p>Stay</p>"));
  PortalApp app(portal);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  EXPECT_EQ(evaluate_json(app.web_view(), "(window.close(), 'asked')"), "\"asked\"");
  // A round trip through the page after the request, then the window is still there.
  EXPECT_EQ(evaluate_json(app.web_view(), "document.title"), "\"Portal\"");
  settle();
  ASSERT_TRUE(app.window());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(app.window())));
}

TEST(MediaCapture, CameraAndMicrophoneAreGrantedOtherKindsKeepTheEnginesAnswer) {
  TestPortal portal;
  portal.add_page("/login", page("<p>Camera</p>"));
  PortalApp app(portal);
  // A fake capture device: the test machine has no camera. Test only.
  webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(app.web_view()), TRUE);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  EXPECT_EQ(evaluate_json(app.web_view(),
                          "navigator.mediaDevices.getUserMedia({video: true, audio: true})"
                          ".then(s => s.getTracks().map(t => t.kind).sort(), e => e.name)"),
            R"(["audio","video"])");
  EXPECT_EQ(evaluate_json(app.web_view(),
                          "navigator.mediaDevices.getUserMedia({video: true}).then(s => s.getTracks().length)"),
            "1");
  EXPECT_EQ(evaluate_json(app.web_view(),
                          "navigator.mediaDevices.getUserMedia({audio: true}).then(s => s.getTracks().length)"),
            "1");
  EXPECT_EQ(evaluate_json(app.web_view(), "Notification.requestPermission()"), "\"denied\"");
}


// Every regular file under `folder` whose name or content holds `marker`.
// Files under `folder` named with `name_marker` or holding `content_marker`.
std::vector<std::string> files_holding(const std::filesystem::path& folder, const std::string& name_marker,
                                       const std::string& content_marker) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error || !it->is_regular_file(error)) continue;
    std::ifstream file(it->path(), std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (it->path().filename().string().find(name_marker) != std::string::npos ||
        content.find(content_marker) != std::string::npos) {
      found.push_back(it->path().string());
    }
  }
  return found;
}

struct LoadWatch {
  int failures = 0;
  int downloads_ended = 0;
};

gboolean count_load_failure(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer watch) {
  ++static_cast<LoadWatch*>(watch)->failures;
  return FALSE;
}

void count_download_end(WebKitDownload*, gpointer watch) { ++static_cast<LoadWatch*>(watch)->downloads_ended; }

void watch_download(WebKitWebContext*, WebKitDownload* download, gpointer watch) {
  // "finished" follows "failed" too.
  g_signal_connect(download, "finished", G_CALLBACK(count_download_end), watch);
}

TEST(Downloads, NeverWriteAFileAndLeaveThePageAsItWas) {
  // Marked so a copy of the content, or a file named after it, is found
  // anywhere. The two markers differ: the login page names the files, and the
  // engine may keep that page in its cache.
  const std::string name_marker = "kestrova-download-name-7f3a";
  const std::string content_marker = "kestrova-download-body-7f3a";
  const std::string notes = "/files/notes-" + name_marker + ".txt";
  const std::string archive = "/files/archive-" + name_marker + ".zip";
  TestPortal portal;
  portal.add_page("/login", page("<a id=attribute href='" + notes + "' download>Notes</a>"
                                 "<a id=archive href='" + archive + "'>Archive</a>"));
  for (const auto& [path, type] : {std::pair{notes, "text/plain"}, std::pair{archive, "application/zip"}}) {
    portal.add_handler(path, [&content_marker, type](SoupServerMessage* message) {
      const std::string body = "PK " + content_marker + std::string(64 * 1024, 'x');
      soup_message_headers_append(soup_server_message_get_response_headers(message), "Cache-Control", "no-store");
      soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
      soup_server_message_set_status(message, 200, nullptr);
    });
  }
  PortalApp app(portal);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  LoadWatch watch;
  g_signal_connect(app.web_view(), "load-failed", G_CALLBACK(count_load_failure), &watch);
  g_signal_connect(shell::backend_of(app.handle()).web_context, "download-started", G_CALLBACK(watch_download),
                   &watch);
  ASSERT_EQ(evaluate_json(app.web_view(), "(window.kept = true)"), "true");
  X11Client x11;

  // A link with a download attribute starts a download, which ends at once.
  ASSERT_TRUE(click_element(x11, app.web_view(), "#attribute"));
  ASSERT_TRUE(wait_until([&] { return watch.downloads_ended == 1; }));
  // Content the engine cannot show fails as a load.
  ASSERT_TRUE(click_element(x11, app.web_view(), "#archive"));
  ASSERT_TRUE(wait_until([&] { return watch.failures == 1; }));
  settle();

  EXPECT_EQ(portal.request_count(archive), 1);
  EXPECT_EQ(watch.downloads_ended, 1);
  EXPECT_STREQ(webkit_web_view_get_uri(app.web_view()), portal.url("/login").c_str());
  EXPECT_EQ(evaluate_json(app.web_view(), "window.kept"), "true");
  EXPECT_EQ(files_holding(g_get_home_dir(), name_marker, content_marker), std::vector<std::string>{});
}

TEST(Downloads, AnAttachmentTheEngineCanShowIsShown) {
  TestPortal portal;
  portal.add_page("/login", page("<a id=letter href='/letter'>Letter</a>"));
  portal.add_handler("/letter", [](SoupServerMessage* message) {
    soup_message_headers_append(soup_server_message_get_response_headers(message), "Content-Disposition",
                                "attachment; filename=letter.html");
    const std::string body = page("<p id=letter>Dear patient</p>");
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, body.data(), body.size());
    soup_server_message_set_status(message, 200, nullptr);
  });
  PortalApp app(portal);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  X11Client x11;
  ASSERT_TRUE(click_element(x11, app.web_view(), "#letter"));
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/letter")));
  EXPECT_EQ(evaluate_json(app.web_view(), "document.getElementById('letter').textContent"), "\"Dear patient\"");
}

// A page that records the mouse events it sees and the history moves asked of it.
std::string recording_page(const std::string& name, bool cancel_mouseup) {
  return page("<p id=name>" + name + "</p><script>"
              "window.seen = []; window.history_calls = [];"
              "for (const type of ['mousedown', 'mouseup', 'auxclick', 'click', 'contextmenu'])"
              "  addEventListener(type, e => { seen.push({type: e.type, button: e.button, buttons: e.buttons,"
              "    clientX: e.clientX, clientY: e.clientY, screenX: e.screenX, screenY: e.screenY, detail: e.detail,"
              "    trusted: e.isTrusted, target: e.target.id || e.target.tagName, composed: e.composed,"
              "    cancelable: e.cancelable, ctrlKey: e.ctrlKey});" +
              (cancel_mouseup ? std::string(" if (e.type === 'mouseup') e.preventDefault();") : std::string()) +
              "  });"
              "for (const move of ['back', 'forward']) { const original = History.prototype[move];"
              "  History.prototype[move] = function () { history_calls.push(move); return original.call(this); }; }"
              "</script>" +
              "<div id=pad style='height: 2000px'></div>");
}

TEST(SideButtons, BackButtonGoesBackOnePage) {
  TestPortal portal;
  portal.add_page("/one", recording_page("one", false));
  portal.add_page("/two", recording_page("two", false));
  portal.add_page("/three", recording_page("three", false));
  PortalApp app(portal, "/one");
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/one")));
  webkit_web_view_load_uri(app.web_view(), portal.url("/two").c_str());
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/two")));
  webkit_web_view_load_uri(app.web_view(), portal.url("/three").c_str());
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/three")));

  X11Client x11;
  const auto at = window_point(app.web_view(), 200, 150);
  x11.move_pointer(at.window, at.x, at.y);
  x11.pointer_button(8, true);
  x11.pointer_button(8, false);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/two")));
  EXPECT_EQ(evaluate_json(app.web_view(), "document.getElementById('name').textContent"), "\"two\"");
  // Forward comes back to where it was.
  x11.pointer_button(9, true);
  x11.pointer_button(9, false);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/three")));
}

TEST(SideButtons, ThePageSeesTheMadeEventsOnlyAndCanCancelTheMove) {
  TestPortal portal;
  portal.add_page("/one", recording_page("one", false));
  portal.add_page("/stay", recording_page("stay", true));
  PortalApp app(portal, "/one");
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/one")));
  webkit_web_view_load_uri(app.web_view(), portal.url("/stay").c_str());
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/stay")));

  X11Client x11;
  const auto at = window_point(app.web_view(), 200, 150);
  x11.move_pointer(at.window, at.x, at.y);
  x11.pointer_button(8, true);
  x11.pointer_button(8, false);
  ASSERT_TRUE(wait_for_condition(app.web_view(), "seen.some(e => e.type === 'mouseup')"));
  // The move is asked in the same task as the event, so it would be recorded by now.
  EXPECT_EQ(evaluate_json(app.web_view(), "history_calls"), "[]");
  EXPECT_STREQ(webkit_web_view_get_uri(app.web_view()), portal.url("/stay").c_str());

  gint origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(app.window())), &origin_x, &origin_y);
  const int screen_x = origin_x + at.x;
  const int screen_y = origin_y + at.y;
  const auto seen = page_value(app.web_view(), "seen");
  const auto made = [&](const char* type, int buttons) {
    return nlohmann::json{{"type", type},         {"button", 3},           {"buttons", buttons},
                          {"clientX", 200},       {"clientY", 150},        {"screenX", screen_x},
                          {"screenY", screen_y},  {"detail", 1},           {"trusted", false},
                          {"target", "pad"},      {"composed", true},      {"cancelable", true},
                          {"ctrlKey", false}};
  };
  // Nothing of the engine's own: no button-0 events, no auxclick.
  EXPECT_EQ(seen, (nlohmann::json{made("mousedown", 8), made("mouseup", 0)}));

  // A forward press is the page's too; on this page nothing is ahead.
  x11.pointer_button(9, true);
  x11.pointer_button(9, false);
  ASSERT_TRUE(wait_for_condition(app.web_view(), "seen.length === 4"));
  EXPECT_EQ(evaluate_json(app.web_view(), "seen.map(e => e.type + e.button + '/' + e.buttons)"),
            R"(["mousedown3/8","mouseup3/0","mousedown4/16","mouseup4/0"])");
  EXPECT_EQ(evaluate_json(app.web_view(), "history_calls"), "[]");
}

TEST(SideButtons, OtherButtonsReachThePageAsUsual) {
  TestPortal portal;
  portal.add_page("/one", recording_page("one", false));
  PortalApp app(portal, "/one");
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/one")));
  X11Client x11;
  const auto at = window_point(app.web_view(), 120, 60);
  x11.move_pointer(at.window, at.x, at.y);
  x11.pointer_button(2, true);
  x11.pointer_button(2, false);
  ASSERT_TRUE(wait_for_condition(app.web_view(), "seen.some(e => e.type === 'auxclick')"));
  EXPECT_EQ(evaluate_json(app.web_view(), "seen.map(e => e.type + e.button + (e.trusted ? ' trusted' : ''))"),
            R"(["mousedown1 trusted","mouseup1 trusted","auxclick1 trusted"])");
}

// A portal page, the login page unless told: sets a session cookie unless
// the request brings one, and shows the cookies it got, then runs `script`.
void add_login_with_session(TestPortal& portal, const std::string& path = "/login", const std::string& script = "") {
  portal.add_handler(path, [script](SoupServerMessage* message) {
    const char* cookie = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Cookie");
    if (!cookie) {
      soup_message_headers_append(soup_server_message_get_response_headers(message), "Set-Cookie",
                                  "session=kept; Max-Age=86400; Secure; HttpOnly; Path=/");
    }
    const std::string body =
        page(std::string("<p id=cookie>") + (cookie ? cookie : "none") + "</p>" + (script.empty() ? "" : "<script>" + script + "</script>"));
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, body.data(), body.size());
    soup_server_message_set_status(message, 200, nullptr);
  });
}

// Quits as the application does: its loop ends, its windows go.
void quit(PortalApp& app) {
  GApplication* application = G_APPLICATION(shell::backend_of(app.handle()).application);
  g_idle_add(+[](gpointer a) { g_application_quit(G_APPLICATION(a)); return G_SOURCE_REMOVE; }, application);
  EXPECT_EQ(g_application_run(application, 0, nullptr), 0);
  gtk_widget_destroy(GTK_WIDGET(app.window()));
  settle();
}

// The live processes named `command` (as /proc shows it, cut to 15
// characters) among the descendants of process `ancestor`.
std::vector<pid_t> descendants_named(std::string_view command, pid_t ancestor = getpid()) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string name_seen;
    std::getline(comm, name_seen);
    if (name_seen != command) continue;
    // Walk up to the ancestor; an ended process not yet reaped is no longer live.
    for (pid_t pid = std::stoi(name); pid > 1;) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      const auto close = line.rfind(')');
      if (close == std::string::npos) break;
      std::istringstream rest(line.substr(close + 2));
      char state;
      pid_t parent = 0;
      rest >> state >> parent;
      if (pid == std::stoi(name) && (state == 'Z' || state == 'X')) break;
      if (parent == ancestor) {
        found.push_back(std::stoi(name));
        break;
      }
      pid = parent;
    }
  }
  return found;
}

// Ends the app's web processes as the out-of-memory killer would; false
// when there were none.
bool kill_web_processes() {
  const auto pids = descendants_named("WebKitWebProces");
  for (const pid_t pid : pids) kill(pid, SIGKILL);
  return !pids.empty();
}

// The lines of `output` the app wrote about web processes.
std::vector<std::string> web_process_lines(const std::string& output) {
  return lines_starting_with(output, "kestrova: the web process");
}

TEST(WebProcess, AnEndedOneBringsThePageBackAndOneThatKeepsEndingGetsANoticeWithTheWayBack) {
  TestPortal portal;
  add_login_with_session(portal);
  add_login_with_session(portal, "/visit");
  PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal.url("/login")));
  webkit_web_view_load_uri(view, portal.url("/visit").c_str());
  ASSERT_TRUE(wait_for_load(view, portal.url("/visit")));
  const std::string bridge_request = "window." + std::string(shell::PageBridgeName) +
                                     ".request('plugin:window|title').then(v => ['resolved', v], e => ['rejected', e])";
  ::testing::internal::CaptureStderr();
  FinishedLoads loads(view);

  // Each end within the limit: the same page again, from the portal, with
  // the cookie set before, and a bridge that answers.
  for (int reload = 1; reload <= shell::ContentProcessRecovery::MaxReloads; ++reload) {
    SCOPED_TRACE(reload);
    ASSERT_TRUE(kill_web_processes());
    ASSERT_TRUE(wait_until([&] { return portal.request_count("/visit") == 1 + reload; }));
    ASSERT_TRUE(loads.wait_for_next(portal.url("/visit")));
    EXPECT_EQ(page_value(view, "document.getElementById('cookie').textContent"), "session=kept");
    EXPECT_EQ(page_value(view, bridge_request),
              (nlohmann::json{"rejected", "Command plugin:window|title not allowed by ACL"}));
  }

  // One more: the notice, and no reload.
  const int logins = portal.request_count("/login");
  ASSERT_TRUE(kill_web_processes());
  ASSERT_TRUE(wait_until([&] { return g_strcmp0(webkit_web_view_get_title(view), "The page stopped") == 0; }))
      << webkit_web_view_get_uri(view);
  ASSERT_TRUE(loads.wait_for_next(portal.url("/login")));
  settle();
  EXPECT_EQ(portal.request_count("/visit"), 1 + shell::ContentProcessRecovery::MaxReloads);
  EXPECT_EQ(portal.request_count("/login"), logins);

  // The user's way back loads the portal.
  X11Client x11;
  ASSERT_TRUE(click_element(x11, view, "#load-again"));
  ASSERT_TRUE(wait_until([&] { return portal.request_count("/login") == logins + 1; }));
  ASSERT_TRUE(loads.wait_for_next(portal.url("/login")));
  EXPECT_EQ(page_value(view, "document.getElementById('cookie').textContent"), "session=kept");

  const std::string reloaded = "kestrova: the web process of the page crashed; the page is loaded again";
  EXPECT_EQ(web_process_lines(::testing::internal::GetCapturedStderr()),
            (std::vector<std::string>{reloaded, reloaded, reloaded,
                                      "kestrova: the web process of the page crashed; it ended too often, so the "
                                      "window shows a notice instead of the page"}));
}

TEST(WebProcess, QuittingSaysNothingAboutIt) {
  TestPortal portal;
  portal.add_page("/login", page("<p>Hello</p><script>fetch('/seen?loaded')</script>"));
  portal.add_page("/seen", "");
  AppProcess app(KESTROVA_TEST_PORTAL_APP,
                 AppProcess::Options{.environment = {{"KESTROVA_TEST_PORTAL_LOGIN", portal.url("/login")},
                                                     {"KESTROVA_TEST_PORTAL_CERTIFICATE", portal.certificate_file()}}});
  ASSERT_TRUE(wait_until([&] { return portal.request_count("/seen?loaded") == 1; })) << app.standard_error();
  ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
  const auto status = app.wait_for_exit();
  ASSERT_TRUE(status) << "the app did not end";
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(web_process_lines(app.standard_error()), std::vector<std::string>{}) << app.standard_error();
}

TEST(SiteData, CookiesAndLocalStorageSurviveARestart) {
  TestPortal portal;
  add_login_with_session(portal);
  // The first run's page keeps a value and a cookie of its own, then tells
  // which cookies it came with.
  add_login_with_session(portal, "/first",
                         "localStorage.setItem('visit', 'first');"
                         " document.cookie = 'script=also; max-age=86400; path=/';"
                         " fetch('/seen?' + document.getElementById('cookie').textContent);");
  portal.add_page("/seen", "");
  {
    // A run of its own that ends as the app ends, its network process, which
    // keeps the site data, with it.
    AppProcess first(KESTROVA_TEST_PORTAL_APP,
                     AppProcess::Options{.environment = {{"KESTROVA_TEST_PORTAL_LOGIN", portal.url("/first")},
                                                         {"KESTROVA_TEST_PORTAL_CERTIFICATE", portal.certificate_file()}}});
    ASSERT_TRUE(wait_until([&] { return portal.request_count("/seen?none") == 1; })) << first.standard_error();
    const auto network = descendants_named("WebKitNetworkPr", first.pid());
    ASSERT_EQ(network.size(), 1u);
    ASSERT_EQ(kill(first.pid(), SIGTERM), 0);
    const auto status = first.wait_for_exit();
    ASSERT_TRUE(status) << "the app did not end";
    EXPECT_EQ(status->code, 0);
    ASSERT_TRUE(test::wait_until_ended(network[0])) << "the network process outlived the app";
  }
  PortalApp second(portal);
  ASSERT_TRUE(second.web_view());
  ASSERT_TRUE(wait_for_load(second.web_view(), portal.url("/login")));
  EXPECT_EQ(evaluate_json(second.web_view(), "document.getElementById('cookie').textContent"),
            "\"session=kept; script=also\"");
  EXPECT_EQ(evaluate_json(second.web_view(), "localStorage.getItem('visit')"), "\"first\"");
}

TEST(SiteData, ADamagedCookieStoreIsKeptAsideAndSignInsLastAgain) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(g_get_user_data_dir()) / settings::app_settings().identifier;
  fs::create_directories(folder);
  const std::string garbage = "half a cookie store, then the power went";
  std::ofstream(folder / "cookies.sqlite", std::ios::binary) << garbage;

  TestPortal portal;
  add_login_with_session(portal);
  {
    PortalApp first(portal);
    ASSERT_TRUE(wait_for_load(first.web_view(), portal.url("/login")));
    EXPECT_EQ(evaluate_json(first.web_view(), "document.getElementById('cookie').textContent"), "\"none\"");
    quit(first);
  }
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("cookies.sqlite.damaged-")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  std::ifstream in(kept[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), garbage);

  PortalApp second(portal);
  ASSERT_TRUE(wait_for_load(second.web_view(), portal.url("/login")));
  EXPECT_EQ(evaluate_json(second.web_view(), "document.getElementById('cookie').textContent"),
            "\"session=kept\"");
}

// A page that records the key events it sees, and cancels ctrl+k when asked.
std::string key_page(bool cancel_ctrl_k) {
  return page("<input id=field><script>window.keys = [];"
              "for (const type of ['keydown', 'keyup']) addEventListener(type, e => {"
              "  keys.push(e.type + ' ' + (e.ctrlKey ? 'ctrl+' : '') + e.key);" +
              (cancel_ctrl_k ? std::string(" if (e.type === 'keydown' && e.ctrlKey && e.key === 'k') e.preventDefault();")
                             : std::string()) +
              "});</script>");
}

// An application shortcut the test owns: ctrl+k counts its activations.
void add_test_shortcut(PortalApp& app, int& activations) {
  GtkApplication* application = shell::backend_of(app.handle()).application;
  GSimpleAction* action = g_simple_action_new("test-shortcut", nullptr);
  g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer count) {
                     ++*static_cast<int*>(count);
                   }),
                   &activations);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
  g_object_unref(action);
  const char* const keys[] = {"<Control>k", nullptr};
  gtk_application_set_accels_for_action(application, "app.test-shortcut", keys);
}

TEST(Keyboard, ThePageSeesShortcutKeysAndTheShortcutStillWorks) {
  TestPortal portal;
  portal.add_page("/login", key_page(false));
  PortalApp app(portal);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  int activations = 0;
  add_test_shortcut(app, activations);
  X11Client x11;
  ASSERT_TRUE(click_element(x11, app.web_view(), "#field"));
  ASSERT_TRUE(wait_for_condition(app.web_view(), "document.activeElement.id === 'field'"));
  const auto at = window_point(app.web_view(), 0, 0);
  x11.press_keys(at.window, "ctrl+k");
  ASSERT_TRUE(wait_until([&] { return activations == 1; }));
  ASSERT_TRUE(wait_for_condition(app.web_view(), "keys.includes('keyup ctrl+k')"));
  EXPECT_EQ(evaluate_json(app.web_view(), "keys"),
            R"(["keydown ctrl+Control","keydown ctrl+k","keyup ctrl+k","keyup ctrl+Control"])");
  // Plain typing still reaches the field.
  x11.press_keys(at.window, "a");
  ASSERT_TRUE(wait_for_condition(app.web_view(), "field.value === 'a'"));
  EXPECT_EQ(activations, 1);
}

TEST(Keyboard, AShortcutKeyThePageHandlesStaysThePages) {
  TestPortal portal;
  portal.add_page("/login", key_page(true));
  PortalApp app(portal);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  int activations = 0;
  add_test_shortcut(app, activations);
  X11Client x11;
  ASSERT_TRUE(click_element(x11, app.web_view(), "#field"));
  ASSERT_TRUE(wait_for_condition(app.web_view(), "document.activeElement.id === 'field'"));
  const auto at = window_point(app.web_view(), 0, 0);
  x11.press_keys(at.window, "ctrl+k");
  // A later key, typed into the field, comes after the engine's answer for ctrl+k.
  x11.press_keys(at.window, "b");
  ASSERT_TRUE(wait_for_condition(app.web_view(), "field.value === 'b'"));
  settle();
  EXPECT_EQ(activations, 0);
  EXPECT_EQ(evaluate_json(app.web_view(), "keys.includes('keydown ctrl+k')"), "true");
}

TEST(FirstClick, OnAnInactiveWindowOnlyActivatesIt) {
  TestPortal portal;
  portal.add_page("/one", recording_page("one", false));
  PortalApp app(portal, "/one");
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/one")));
  // Another window takes the focus (there is no window manager to do it).
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(other), 100, 100);
  gtk_window_move(GTK_WINDOW(other), 0, 0);
  gtk_widget_show(other);
  ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(other); }));
  gtk_window_present(GTK_WINDOW(other));
  ASSERT_TRUE(wait_until([&] { return gtk_window_is_active(GTK_WINDOW(other)) && !gtk_window_is_active(app.window()); }));

  X11Client x11;
  const auto at = window_point(app.web_view(), 200, 150);
  x11.move_pointer(at.window, at.x, at.y);
  x11.pointer_button(1, true);
  x11.pointer_button(1, false);
  ASSERT_TRUE(wait_until([&] { return gtk_window_is_active(app.window()); }));
  // The press, had it gone to the engine, would have reached the page before this.
  EXPECT_EQ(evaluate_json(app.web_view(), "seen"), "[]");

  x11.pointer_button(1, true);
  x11.pointer_button(1, false);
  ASSERT_TRUE(wait_for_condition(app.web_view(), "seen.some(e => e.type === 'click')"));
  EXPECT_EQ(evaluate_json(app.web_view(), "seen.map(e => e.type)"), R"(["mousedown","mouseup","click"])");
  gtk_widget_destroy(other);
}

// The file chooser dialog on screen, once there is one.
GtkFileChooser* wait_for_file_chooser() {
  GtkFileChooser* found = nullptr;
  wait_until([&] {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item && !found; item = item->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        found = GTK_FILE_CHOOSER(item->data);
      }
    }
    g_list_free(toplevels);
    return found != nullptr;
  });
  return found;
}

// Presses the dialog's button for `response`, as the user would.
void press_dialog_button(GtkFileChooser* chooser, GtkResponseType response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), response);
  ASSERT_TRUE(button);
  gtk_button_clicked(GTK_BUTTON(button));
}

TEST(FileChooser, OffersWhatTheInputAsksWithoutAFilterAndCancelChoosesNothing) {
  TestPortal portal;
  portal.add_page("/login", page("<input type=file id=many multiple accept='image/*'>"
                                 "<input type=file id=one accept='.pdf'>"
                                 "<script>window.happened = [];"
                                 "for (const input of document.querySelectorAll('input'))"
                                 "  for (const type of ['change', 'cancel'])"
                                 "    input.addEventListener(type, () => happened.push(input.id + ' ' + type));"
                                 "</script>"));
  const std::filesystem::path folder = std::filesystem::path(g_get_home_dir()) / "uploads";
  std::filesystem::create_directories(folder);
  for (const char* name : {"notes.txt", "scan.png"}) std::ofstream(folder / name) << name;
  PortalApp app(portal);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  X11Client x11;

  ASSERT_TRUE(click_element(x11, app.web_view(), "#many"));
  GtkFileChooser* chooser = wait_for_file_chooser();
  ASSERT_TRUE(chooser);
  EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
  EXPECT_EQ(gtk_file_chooser_list_filters(chooser), nullptr);
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(chooser)));
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(chooser)), app.window());
  ASSERT_TRUE(gtk_file_chooser_set_current_folder(chooser, folder.c_str()));
  // The folder loads in the background; a selection holds once it has.
  ASSERT_TRUE(wait_until([&] {
    gtk_file_chooser_select_all(chooser);
    GSList* chosen = gtk_file_chooser_get_filenames(chooser);
    const guint count = g_slist_length(chosen);
    g_slist_free_full(chosen, g_free);
    return count == 2;
  }));
  press_dialog_button(chooser, GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(wait_for_condition(app.web_view(), "happened.includes('many change')"));
  EXPECT_EQ(evaluate_json(app.web_view(), "Array.from(many.files, f => f.name).sort()"), R"(["notes.txt","scan.png"])");

  ASSERT_TRUE(click_element(x11, app.web_view(), "#one"));
  chooser = wait_for_file_chooser();
  ASSERT_TRUE(chooser);
  EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
  EXPECT_EQ(gtk_file_chooser_list_filters(chooser), nullptr);
  press_dialog_button(chooser, GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(wait_for_condition(app.web_view(), "happened.includes('one cancel')"));
  EXPECT_EQ(evaluate_json(app.web_view(), "[one.files.length, happened]"), R"([0,["many change","one cancel"]])");
}

struct EmittedEvent {
  std::string label;
  std::string name;
  nlohmann::json payload;
};

// A window of the test's own at the screen's top-left corner, out of the
// app window's way, from which a file can be dragged.
struct DragSource {
  std::string uri;
  bool began = false;
  GtkWidget* window = nullptr;

  explicit DragSource(const std::string& path) : uri("file://" + path) {
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_window_move(GTK_WINDOW(window), 0, 0);
    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), box);
    GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-begin", G_CALLBACK(on_begin), this);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(on_data_get), this);
    gtk_widget_show_all(window);
  }
  ~DragSource() { gtk_widget_destroy(window); }

  static void on_begin(GtkWidget*, GdkDragContext*, gpointer self) { static_cast<DragSource*>(self)->began = true; }
  static void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer self) {
    gchar* uris[] = {const_cast<gchar*>(static_cast<DragSource*>(self)->uri.c_str()), nullptr};
    gtk_selection_data_set_uris(data, uris);
  }
};

TEST(Drops, AFileDraggedOntoThePageIsToldToListenersAndNeverReachesThePage) {
  TestPortal portal;
  portal.add_page("/login", page("<div id=zone style='height: 600px'>Drop here</div><script>window.drag_events = [];"
                                 "for (const type of ['dragenter', 'dragover', 'dragleave', 'drop'])"
                                 "  addEventListener(type, e => { drag_events.push(type); e.preventDefault(); });"
                                 "</script>"));
  const std::string file = std::string(g_get_home_dir()) + "/report one.txt";
  std::ofstream(file) << "results";
  PortalApp app(portal);
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  std::vector<EmittedEvent> emitted;
  app.handle().internals().emit_to_pages = [&](std::string_view label, std::string_view name,
                                               const nlohmann::json& payload) {
    emitted.push_back({std::string(label), std::string(name), payload});
  };
  const auto has = [&](std::string_view name) {
    return std::any_of(emitted.begin(), emitted.end(), [&](const EmittedEvent& e) { return e.name == name; });
  };
  DragSource source(file);
  ASSERT_TRUE(wait_until([&] { return gtk_widget_get_mapped(source.window); }));
  // On the server too, before another client points at it.
  gdk_display_sync(gdk_display_get_default());

  // Press on the source and move past the drag threshold, as a user would.
  X11Client x11;
  const Window source_window = gdk_x11_window_get_xid(gtk_widget_get_window(source.window));
  x11.move_pointer(source_window, 50, 50);
  x11.pointer_button(1, true);
  for (int step = 1; step <= 4 && !source.began; ++step) {
    x11.move_pointer(source_window, 50 + 10 * step, 50 + 5 * step);
    wait_until([&] { return source.began; }, std::chrono::milliseconds(2000));
  }
  ASSERT_TRUE(source.began);

  // Over the page, then a little further, then out and back in, then the drop.
  const auto enter_at = window_point(app.web_view(), 300, 200);
  x11.move_pointer(enter_at.window, enter_at.x, enter_at.y);
  ASSERT_TRUE(wait_until([&] { return has("file-drop:enter"); }));
  const auto over_at = window_point(app.web_view(), 340, 260);
  x11.move_pointer(over_at.window, over_at.x, over_at.y);
  ASSERT_TRUE(wait_until([&] { return has("file-drop:over"); }));
  x11.move_pointer(source_window, 100, 50);
  ASSERT_TRUE(wait_until([&] { return has("file-drop:leave"); }));
  x11.move_pointer(enter_at.window, enter_at.x, enter_at.y);
  ASSERT_TRUE(wait_until([&] { return std::count_if(emitted.begin(), emitted.end(), [](const EmittedEvent& e) {
                                        return e.name == "file-drop:enter";
                                      }) == 2; }));
  x11.move_pointer(over_at.window, over_at.x, over_at.y);
  ASSERT_TRUE(wait_until([&] { return emitted.back().name == "file-drop:over"; }));
  x11.pointer_button(1, false);
  ASSERT_TRUE(wait_until([&] { return has("file-drop:drop"); }));
  settle();

  const nlohmann::json paths = {file};
  const nlohmann::json enter_position = {{"x", 300}, {"y", 200}};
  const nlohmann::json over_position = {{"x", 340}, {"y", 260}};
  std::vector<std::string> names;
  for (const auto& e : emitted) {
    EXPECT_EQ(e.label, "main");
    // Motions within one place may be told more than once.
    if (names.empty() || names.back() != e.name || e.name != "file-drop:over") names.push_back(e.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"file-drop:enter", "file-drop:over", "file-drop:leave", "file-drop:enter",
                                             "file-drop:over", "file-drop:drop"}));
  EXPECT_EQ(emitted.front().payload, (nlohmann::json{{"paths", paths}, {"position", enter_position}}));
  EXPECT_EQ(emitted[1].payload, (nlohmann::json{{"position", over_position}}));
  EXPECT_EQ(emitted.back().payload, (nlohmann::json{{"paths", paths}, {"position", over_position}}));
  const auto leave = std::find_if(emitted.begin(), emitted.end(), [](const EmittedEvent& e) {
    return e.name == "file-drop:leave";
  });
  EXPECT_EQ(leave->payload, nlohmann::json::object());
  // Messages to the page keep their order: the drag would have reached it by now.
  EXPECT_EQ(evaluate_json(app.web_view(), "drag_events"), "[]");
}

TEST(PageLoad, StartedAndFinishedAreToldToTheHookFailuresAreNot) {
  TestPortal portal;
  portal.add_page("/one", page("<a id=archive href='/archive.zip'>Archive</a>"));
  portal.add_page("/two", page("<p>Two</p>"));
  portal.add_page("/archive.zip", "PK", "application/zip");
  PortalApp app(portal, "/one");
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/one")));
  std::vector<std::string> told;
  app.handle().internals().page_load = [&](shell::AppHandle&, const shell::PageLoadProgress& progress) {
    told.push_back(progress.label + (progress.phase == shell::PageLoadPhase::started ? " started " : " finished ") +
                   progress.url.href());
  };
  webkit_web_view_load_uri(app.web_view(), portal.url("/two").c_str());
  ASSERT_TRUE(wait_until([&] { return told.size() == 2; }));
  EXPECT_EQ(told, (std::vector<std::string>{"main started " + portal.url("/two"),
                                            "main finished " + portal.url("/two")}));
  LoadWatch watch;
  g_signal_connect(app.web_view(), "load-failed", G_CALLBACK(count_load_failure), &watch);
  webkit_web_view_load_uri(app.web_view(), portal.url("/archive.zip").c_str());
  ASSERT_TRUE(wait_until([&] { return watch.failures == 1; }));
  settle();
  EXPECT_EQ(told.size(), 2u);
}

}  // namespace
}  // namespace kestrova::testing
