// A page's dialogs on the real engine: alert, confirm and prompt shown over
// the window and answered with the keys, the question before a page with
// unsaved text is left, a page that opens dialogs in a loop, and the ways
// the app ends while a dialog is open. In-process cases run in X11 and
// Wayland sessions alike (keys are GDK events made here); the app in a
// process of its own is driven through X11.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/web_view/page_dialogs.h"
#include "support/app_process.h"
#include "support/app_window.h"
#include "support/keys.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/x11.h"

namespace kestrova::testing {
namespace {

using nlohmann::json;

bool wayland_session() {
  const char* display = std::getenv("KESTROVA_TEST_DISPLAY");
  return display && std::string(display).starts_with("wayland");
}

std::string page(const std::string& body) {
  return "<!doctype html><title>Portal</title><style>body { margin: 0; } a, textarea { display: block; "
         "font-size: 28px; margin: 8px; }</style>" +
         body;
}

// Runs `script` in the page without waiting for it: it may wait on a dialog.
void run_script(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The page's dialog on screen: a dialog window over the app's, or nullptr.
GtkWindow* shown_dialog() { return mapped_window_of_type(GTK_TYPE_MESSAGE_DIALOG); }

GtkWindow* wait_for_dialog() {
  GtkWindow* dialog = nullptr;
  wait_until([&] { return (dialog = shown_dialog()) != nullptr; });
  return dialog;
}

// What a dialog shows as the accessibility tree, and so a screen reader,
// presents it: its role, the texts of its labels and the names of its
// buttons, in order; its text field's content.
struct Presented {
  AtkRole role = ATK_ROLE_INVALID;
  std::vector<std::string> texts;
  std::vector<std::string> buttons;
  std::optional<std::string> field;
};

void collect(AtkObject* accessible, Presented& presented) {
  const AtkRole role = atk_object_get_role(accessible);
  const char* name = atk_object_get_name(accessible);
  if (role == ATK_ROLE_LABEL && name && *name) presented.texts.emplace_back(name);
  if (role == ATK_ROLE_PUSH_BUTTON) {
    presented.buttons.emplace_back(name ? name : "");
    return;
  }
  if (role == ATK_ROLE_TEXT && ATK_IS_TEXT(accessible)) {
    gchar* text = atk_text_get_text(ATK_TEXT(accessible), 0, -1);
    presented.field = text ? text : "";
    g_free(text);
  }
  for (int i = 0; i < atk_object_get_n_accessible_children(accessible); ++i) {
    AtkObject* child = atk_object_ref_accessible_child(accessible, i);
    if (!child) continue;
    AtkStateSet* states = atk_object_ref_state_set(child);
    const bool showing = atk_state_set_contains_state(states, ATK_STATE_SHOWING);
    g_object_unref(states);
    if (showing) collect(child, presented);
    g_object_unref(child);
  }
}

Presented presented(GtkWindow* dialog) {
  Presented seen;
  AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(dialog));
  seen.role = atk_object_get_role(accessible);
  collect(accessible, seen);
  return seen;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The portal's heading of a page's own dialogs.
std::string says(const TestPortal& portal) {
  return portal.origin().substr(std::string("https://").size()) + " says";
}

class Dialogs : public ::testing::Test {
 protected:
  WebKitWebView* open(const std::string& body) {
    portal_.add_page("/login", page(body));
    app_.emplace(portal_);
    WebKitWebView* view = app_->web_view();
    EXPECT_TRUE(view && wait_for_load(view, portal_.url("/login")));
    return view;
  }
  GtkWindow* window() { return app_->window(); }

  TestPortal portal_;
  std::optional<PortalApp> app_;
};

TEST_F(Dialogs, ShowThePagesMessageOverTheWindowAndGiveThePageTheUsersAnswer) {
  const struct {
    const char* call;
    const char* message;
    std::vector<std::string> buttons;
    std::optional<std::string> field;
    const char* typed;
    const char* key;
    json result;
  } cases[] = {
      {"alert('Your session ends in 2 minutes')", "Your session ends in 2 minutes", {"OK"}, std::nullopt, nullptr,
       "Return", "undefined"},
      {"confirm('Cancel this appointment?')", "Cancel this appointment?", {"Cancel", "OK"}, std::nullopt, nullptr,
       "Return", true},
      {"confirm('Cancel this appointment?')", "Cancel this appointment?", {"Cancel", "OK"}, std::nullopt, nullptr,
       "Escape", false},
      {"prompt('Your name?', 'Ada')", "Your name?", {"Cancel", "OK"}, "Ada", nullptr, "Return", "Ada"},
      {"prompt('Your name?', 'Ada')", "Your name?", {"Cancel", "OK"}, "Ada", "grace", "Return", "grace"},
      {"prompt('Your name?', 'Ada')", "Your name?", {"Cancel", "OK"}, "Ada", nullptr, "Escape", nullptr},
      {"prompt('Your name?')", "Your name?", {"Cancel", "OK"}, "", nullptr, "Return", ""},
  };
  WebKitWebView* view = open("<p>Dialogs</p>");
  ASSERT_TRUE(view);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + (c.typed ? c.typed : "") + " " + c.key);
    // Each on a page of its own: answered this quickly, one page's fourth
    // dialog would meet the bound.
    webkit_web_view_reload(view);
    ASSERT_TRUE(wait_for_load(view, portal_.url("/login")));
    // The page waits on the dialog, the test does not.
    run_script(view, "window.outcome = undefined; { const v = " + std::string(c.call) +
                         "; window.outcome = v === undefined ? 'undefined' : v; }");
    GtkWindow* dialog = wait_for_dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(gtk_window_get_transient_for(dialog), window());
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    // Not one of the application's windows: it never holds the app open.
    EXPECT_EQ(gtk_window_get_application(dialog), nullptr);
    // The page under it takes no keys meanwhile.
    EXPECT_NE(gtk_window_get_focus(window()), GTK_WIDGET(view));
    const Presented seen = presented(dialog);
    EXPECT_EQ(seen.role, ATK_ROLE_ALERT);
    EXPECT_TRUE(contains(seen.texts, says(portal_))) << ::testing::PrintToString(seen.texts);
    EXPECT_TRUE(contains(seen.texts, c.message)) << ::testing::PrintToString(seen.texts);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.field, c.field);
    if (c.typed) {
      give_keyboard_focus(dialog);
      ASSERT_TRUE(type_text(dialog, c.typed));
    }
    ASSERT_TRUE(send_keys(dialog, c.key));
    ASSERT_TRUE(wait_for_condition(view, "window.outcome !== undefined"));
    EXPECT_EQ(page_value(view, "window.outcome"), c.result);
    EXPECT_TRUE(wait_until([] { return shown_dialog() == nullptr; }));
    EXPECT_EQ(gtk_window_get_focus(window()), GTK_WIDGET(view));
  }
}

TEST_F(Dialogs, APageThatOpensThemInALoopIsShownThreeAndTheWindowStaysUsable) {
  WebKitWebView* view = open("<input id=field>");
  ASSERT_TRUE(view);
  ::testing::internal::CaptureStderr();
  // The page cannot be read while it waits on a dialog: it tells the portal when it is done.
  run_script(view, "{ let n = 0; while (confirm('Again?')) n++; window.asked = n; fetch('/done'); }");
  int shown = 0;
  // Each one answered as a user who wants it over answers: OK, at once.
  constexpr const char* Answered = "kestrova-test-answered";
  for (;;) {
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(wait_until([&] {
      dialog = shown_dialog();
      return (dialog && !g_object_get_data(G_OBJECT(dialog), Answered)) || portal_.request_count("/done") == 1;
    }));
    if (portal_.request_count("/done") == 1) break;
    ASSERT_LE(++shown, shell::DialogBound::MaxInSuccession) << "the loop was not stopped";
    g_object_set_data(G_OBJECT(dialog), Answered, dialog);
    ASSERT_TRUE(send_keys(dialog, "Return"));
  }
  EXPECT_EQ(shown, shell::DialogBound::MaxInSuccession);
  EXPECT_EQ(page_value(view, "window.asked"), shell::DialogBound::MaxInSuccession);
  EXPECT_EQ(shown_dialog(), nullptr);
  // The page takes keys again.
  ASSERT_TRUE(evaluate_json(view, "field.focus()"));
  give_keyboard_focus(window());
  ASSERT_TRUE(type_text(window(), "ok"));
  EXPECT_TRUE(wait_for_condition(view, "field.value === 'ok'")) << page_value(view, "field.value");
  // GTK's warnings about the test's made-up input events (a headless
  // compositor has no seat) are not the app's.
  EXPECT_EQ(lines_starting_with(::testing::internal::GetCapturedStderr(), "kestrova: "),
            std::vector<std::string>{"kestrova: " + std::string(shell::DialogBound::Report)});
}

// With the pointer of the X server, which a headless Wayland session has not.
TEST_F(Dialogs, AClickOnThePageWhileOneIsOpenNeverReachesIt) {
  WebKitWebView* view = open("<button id=under>Under</button><button id=after>After</button><script>"
                             "window.clicks = []; for (const b of document.querySelectorAll('button'))"
                             " b.addEventListener('click', () => clicks.push(b.id));</script>");
  ASSERT_TRUE(view);
  const auto middle = page_value(view, "(r => [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)])"
                                       "(under.getBoundingClientRect())");
  ASSERT_TRUE(middle.is_array());
  run_script(view, "confirm('Cancel this appointment?')");
  GtkWindow* dialog = wait_for_dialog();
  ASSERT_TRUE(dialog);
  X11Client x11;
  const auto at = window_point(view, middle[0].get<int>(), middle[1].get<int>());
  x11.move_pointer(at.window, at.x, at.y);
  x11.pointer_button(1, true);
  x11.pointer_button(1, false);
  // The click has been handled once the window has drawn again since.
  gdk_display_sync(gdk_display_get_default());
  wait_until([] { return !g_main_context_pending(nullptr); });
  ASSERT_TRUE(send_keys(dialog, "Escape"));
  ASSERT_TRUE(wait_until([] { return shown_dialog() == nullptr; }));
  // A click after it, which comes after any the page was kept from.
  ASSERT_TRUE(click_element(x11, view, "#after"));
  ASSERT_TRUE(wait_for_condition(view, "clicks.includes('after')"));
  EXPECT_EQ(page_value(view, "clicks"), json{"after"});
}

// A page with a text to write and a link to another portal page, that asks
// before it is left with text in it, in words of its own.
constexpr const char* UnsavedTextPage =
    "<textarea id=message></textarea><a id=other href='/other'>Other page</a>"
    "<script>addEventListener('beforeunload', e => { if (!message.value) return;"
    " e.preventDefault(); e.returnValue = 'Press Leave Page to keep your message'; });</script>";

class LeavingAPage : public Dialogs {
 protected:
  // Writes `text` into the message, as the user types it.
  void write(const std::string& text) {
    ASSERT_TRUE(evaluate_json(app_->web_view(), "message.focus()"));
    give_keyboard_focus(window());
    gtk_widget_grab_focus(GTK_WIDGET(app_->web_view()));
    ASSERT_TRUE(type_text(window(), text));
    ASSERT_TRUE(wait_for_condition(app_->web_view(), "message.value === " + js_string(text)));
  }

  // Clicks the link to the other page: with the pointer where there is one
  // to move from outside, with the keyboard on the focused link elsewhere.
  void follow_link() {
    if (wayland_session()) {
      ASSERT_TRUE(evaluate_json(app_->web_view(), "other.focus()"));
      ASSERT_TRUE(send_keys(window(), "Return"));
      return;
    }
    X11Client x11;
    ASSERT_TRUE(click_element(x11, app_->web_view(), "#other"));
  }

  // The question before leaving, in the app's words only.
  void expect_question(GtkWindow* dialog) {
    ASSERT_TRUE(dialog);
    EXPECT_EQ(gtk_window_get_transient_for(dialog), window());
    const Presented seen = presented(dialog);
    EXPECT_TRUE(contains(seen.texts, "Leave this page?")) << ::testing::PrintToString(seen.texts);
    EXPECT_TRUE(contains(seen.texts, "What you entered on it may not be saved."))
        << ::testing::PrintToString(seen.texts);
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Stay on Page", "Leave Page"}));
    for (const auto& text : seen.texts) EXPECT_EQ(text.find("Press Leave Page"), std::string::npos) << text;
  }
};

TEST_F(LeavingAPage, WithUnsavedTextAPortalLinkAsksFirstEscapeStaysAndReturnLeaves) {
  portal_.add_page("/other", page("<p>Other</p>"));
  WebKitWebView* view = open(UnsavedTextPage);
  ASSERT_TRUE(view);
  write("dear care team");

  follow_link();
  GtkWindow* dialog = wait_for_dialog();
  expect_question(dialog);
  ASSERT_TRUE(send_keys(dialog, "Escape"));
  ASSERT_TRUE(wait_until([] { return shown_dialog() == nullptr; }));
  // Still the same page, with what was written.
  EXPECT_EQ(page_value(view, "message.value"), "dear care team");
  EXPECT_STREQ(webkit_web_view_get_uri(view), portal_.url("/login").c_str());
  EXPECT_EQ(portal_.request_count("/other"), 0);

  follow_link();
  dialog = wait_for_dialog();
  expect_question(dialog);
  ASSERT_TRUE(send_keys(dialog, "Return"));
  EXPECT_TRUE(wait_for_load(view, portal_.url("/other")));
  EXPECT_EQ(portal_.request_count("/other"), 1);
}

TEST_F(LeavingAPage, TheWindowsCloseAsksTooStayKeepsItAndLeaveClosesIt) {
  WebKitWebView* view = open(UnsavedTextPage);
  ASSERT_TRUE(view);
  write("dear care team");

  // What the close button and Close Window do.
  gtk_window_close(window());
  GtkWindow* dialog = wait_for_dialog();
  expect_question(dialog);
  ASSERT_TRUE(send_keys(dialog, "Escape"));
  ASSERT_TRUE(wait_until([] { return shown_dialog() == nullptr; }));
  ASSERT_TRUE(window());
  EXPECT_EQ(page_value(view, "message.value"), "dear care team");

  gtk_window_close(window());
  dialog = wait_for_dialog();
  expect_question(dialog);
  ASSERT_TRUE(send_keys(dialog, "Return"));
  EXPECT_TRUE(wait_until([&] { return app_->window() == nullptr; }));
}

TEST_F(LeavingAPage, WithNothingWrittenTheWindowClosesWithoutAQuestion) {
  ASSERT_TRUE(open(UnsavedTextPage));
  gtk_window_close(window());
  EXPECT_TRUE(wait_until([&] { return app_->window() == nullptr; }));
}

// The app in a process of its own on the test portal, through X11.
class AppWithADialog : public ::testing::Test {
 protected:
  // Starts the app on a login page with `body`, which reports its load
  // (`/seen?loaded`); waits for its window and the load. The portal answers
  // only while this test runs the main loop, and the X11 waits do not.
  void start(const std::string& body) {
    portal_.forget_requests();
    portal_.add_page("/login", page(body));
    app_.emplace(KESTROVA_TEST_PORTAL_APP,
                 AppProcess::Options{.environment = {
                                         {"KESTROVA_TEST_PORTAL_LOGIN", portal_.url("/login")},
                                         {"KESTROVA_TEST_PORTAL_CERTIFICATE", portal_.certificate_file()},
                                     }});
    window_ = x11_.wait_for_window(app_->pid(), "Kestrova");
    ASSERT_TRUE(window_) << app_->standard_error();
    ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?loaded") == 1; })) << app_->standard_error();
  }

  // Types into the page's text field, as a user does after clicking it.
  void write_message() {
    const auto geometry = x11_.geometry(*window_);
    ASSERT_TRUE(geometry);
    // The field fills the top of the page, under the menu bar.
    x11_.move_pointer(*window_, 200, geometry->height - 840 + 60);
    x11_.pointer_button(1, true);
    x11_.pointer_button(1, false);
    ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?focused") == 1; }));
    x11_.press_keys(*window_, "n");
    x11_.press_keys(*window_, "o");
    ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?typed") >= 2; }));
  }

  void expect_clean_end() {
    const auto status = app_->wait_for_exit();
    ASSERT_TRUE(status) << "the app did not end";
    EXPECT_EQ(status->code, 0) << app_->standard_error();
    EXPECT_FALSE(status->signal);
  }

  TestPortal portal_;
  X11Client x11_;
  std::optional<AppProcess> app_;
  std::optional<Window> window_;
};

// Reports its load, the focus and every key to the portal; opens no dialog
// of its own but asks before it is left with text in its field.
const std::string ReportingUnsavedTextPage =
    "<textarea id=message style='width: 90%; height: 200px'></textarea><script>"
    "const report = what => fetch('/seen?' + what);"
    "addEventListener('load', () => report('loaded'));"
    "message.addEventListener('focus', () => report('focused'));"
    "message.addEventListener('input', () => report('typed'));"
    "addEventListener('beforeunload', e => { if (message.value) { e.preventDefault(); e.returnValue = ''; } });"
    "</script>";

// The user's ways to end the app from its window.
const struct {
  const char* how;
  std::function<void(X11Client&, Window)> end;
} UsersWaysToEnd[] = {
    {"close button", [](X11Client& x11, Window w) { x11.request_close(w); }},
    {"Close Window (Ctrl+W)", [](X11Client& x11, Window w) { x11.press_keys(w, "ctrl+w"); }},
    {"Quit (Ctrl+Q)", [](X11Client& x11, Window w) { x11.press_keys(w, "ctrl+q"); }},
};

TEST_F(AppWithADialog, WhileOneIsOpenEachWayToEndEndsTheAppWithStatusZero) {
  for (const auto& way : UsersWaysToEnd) {
    SCOPED_TRACE(way.how);
    start("<script>addEventListener('load', () => fetch('/seen?loaded').then(() =>"
          " alert('Your session ends in 2 minutes')))</script>");
    ASSERT_TRUE(x11_.wait_for_window(app_->pid(), says(portal_))) << app_->standard_error();
    way.end(x11_, *window_);
    expect_clean_end();
  }
}

TEST_F(AppWithADialog, EachWayToEndAsksAPageWithUnsavedTextAndLeaveEndsTheAppWithStatusZero) {
  for (const auto& way : UsersWaysToEnd) {
    SCOPED_TRACE(way.how);
    start(ReportingUnsavedTextPage);
    write_message();
    way.end(x11_, *window_);
    const auto question = x11_.wait_for_window(app_->pid(), "Leave this page?");
    ASSERT_TRUE(question) << app_->standard_error();
    x11_.press_keys(*question, "Return");
    expect_clean_end();
  }
}

TEST_F(AppWithADialog, SigtermWithTheQuestionOpenEndsTheAppAtOnceWithStatusZero) {
  start(ReportingUnsavedTextPage);
  write_message();
  x11_.request_close(*window_);
  ASSERT_TRUE(x11_.wait_for_window(app_->pid(), "Leave this page?")) << app_->standard_error();
  ASSERT_EQ(kill(app_->pid(), SIGTERM), 0);
  expect_clean_end();
}

TEST_F(AppWithADialog, APageLoopingOnAlertsPastTheBoundStillLetsTheWindowClose) {
  // Past the bound the alerts return at once, and the page, busy for good,
  // says so on its hundredth.
  start("<script>addEventListener('load', () => fetch('/seen?loaded').then(() => {"
        " for (let i = 1;; ++i) { alert('Again'); if (i === 100) fetch('/seen?hundred'); } }))</script>");
  Window previous = 0;
  for (int i = 0; i < shell::DialogBound::MaxInSuccession; ++i) {
    // Each dialog is a window of its own.
    const auto dialog = x11_.wait_for_window(app_->pid(), says(portal_), previous);
    ASSERT_TRUE(dialog) << i << ": " << app_->standard_error();
    x11_.press_keys(*dialog, "Return");
    previous = *dialog;
  }
  ASSERT_TRUE(wait_until([&] { return portal_.request_count("/seen?hundred") == 1; })) << app_->standard_error();
  x11_.request_close(*window_);
  expect_clean_end();
  EXPECT_NE(app_->standard_error().find(std::string(shell::DialogBound::Report)), std::string::npos)
      << app_->standard_error();
}

}  // namespace
}  // namespace kestrova::testing
