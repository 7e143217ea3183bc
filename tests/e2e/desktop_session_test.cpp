// What the app does in each kind of desktop session the tests make: X11 and
// Wayland, at scale 1 and at scale 2 (run_in_session.sh, KESTROVA_TEST_DISPLAY).
// Nothing comes from outside the process as input, since a headless Wayland
// compositor has no input devices: keys are GDK events made in this process,
// and the rest goes through pages, the window's own menu items and the
// actions the app exports on the session bus.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/setup_step.h"
#include "assets/local_content.h"
#include "settings/app_settings.h"
#include "shell/app/app_state.h"
#include "shell/bridge/bridge_names.h"
#include "support/app_process.h"
#include "support/app_window.h"
#include "support/keys.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/session_bus.h"
#include "support/window_manager.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <gdk/gdkx.h>  // last: Xlib defines macros such as Status

namespace kestrova::testing {
namespace {

using nlohmann::json;

constexpr int InnerWidth = app::PortalWindowSize.width;
constexpr int InnerHeight = app::PortalWindowSize.height;
constexpr const char* PageSize = "[innerWidth, innerHeight, devicePixelRatio]";

// The session this test runs in, as run_in_session.sh was asked for it.
struct Session {
  bool wayland = false;
  int scale = 1;
  // A screen lower than the window's start size.
  bool laptop_screen = false;
};

Session session() {
  const char* display = std::getenv("KESTROVA_TEST_DISPLAY");
  const std::string kind = display ? display : "x11";
  return {kind.starts_with("wayland"), kind.ends_with("-hidpi") ? 2 : 1, kind.ends_with("-1366x768")};
}

GdkMonitor* primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor ? monitor : gdk_display_get_monitor(display, 0);
}

int menu_bar_height(GtkWindow* window) {
  GtkWidget* menu_bar = menu_bar_of(window);
  return menu_bar ? gtk_widget_get_allocated_height(menu_bar) : 0;
}

// The title bar GTK draws where it decorates the window itself (on Wayland
// here), which the window's own size leaves out.
int title_bar_height(GtkWindow* window) {
  int height = 0;
  gtk_container_forall(
      GTK_CONTAINER(window),
      [](GtkWidget* child, gpointer found) {
        if (GTK_IS_HEADER_BAR(child) && gtk_widget_get_visible(child)) {
          *static_cast<int*>(found) += gtk_widget_get_allocated_height(child);
        }
      },
      &height);
  return height;
}

// The portal window on a page of the test portal, with the keyboard focus
// in the page as after a click into it.
class PortalWindowTest : public ::testing::Test {
 protected:
  WebKitWebView* open(const std::string& body) {
    portal_.add_page("/login", "<!doctype html><title>Portal</title>" + body);
    app_.emplace(portal_);
    WebKitWebView* view = app_->web_view();
    EXPECT_TRUE(view && wait_for_load(view, portal_.url("/login")));
    give_keyboard_focus(window());
    if (view) gtk_widget_grab_focus(GTK_WIDGET(view));
    return view;
  }
  GtkWindow* window() { return app_->window(); }

  TestPortal portal_;
  std::optional<PortalApp> app_;
};

TEST(Session, IsTheKindAndScaleAskedFor) {
  GdkDisplay* display = gdk_display_get_default();
  if (session().wayland) {
#ifdef GDK_WINDOWING_WAYLAND
    EXPECT_TRUE(GDK_IS_WAYLAND_DISPLAY(display));
#else
    ADD_FAILURE() << "GTK is built without Wayland";
#endif
    // Nothing could fall back to X.
    EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
  } else {
    EXPECT_TRUE(GDK_IS_X11_DISPLAY(display));
  }
  ASSERT_TRUE(primary_monitor());
  EXPECT_EQ(gdk_monitor_get_scale_factor(primary_monitor()), session().scale);
}

TEST_F(PortalWindowTest, ThePageGetsTheWholeInnerSizeAndTheWindowQueriesSayIt) {
  WebKitWebView* view = open("<p>Hello</p>");
  ASSERT_TRUE(view);
  const int scale = session().scale;
  // CSS pixels: the same on every display, drawn with `scale` device pixels each.
  EXPECT_EQ(page_value(view, PageSize), (json{InnerWidth, InnerHeight, scale}));
  EXPECT_STREQ(gtk_window_get_title(window()), "Kestrova");
  ASSERT_TRUE(menu_bar_of(window()));
  EXPECT_GT(menu_bar_height(window()), 0);

  // On Wayland the compositor places the window, and the app asks for no
  // place there; a client cannot learn where its window is.
  if (!session().wayland) {
    // The whole window, menu bar included, is centred on the work area.
    GdkRectangle area;
    gdk_monitor_get_workarea(primary_monitor(), &area);
    GtkWidget* widget = GTK_WIDGET(window());
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    EXPECT_EQ(height, InnerHeight + menu_bar_height(window()));
    // Halves are rounded toward zero in device pixels, then in points: the
    // two margins differ by a point at most.
    EXPECT_LE(std::abs((x - area.x) - (area.x + area.width - x - width)), 1) << x;
    EXPECT_LE(std::abs((y - area.y) - (area.y + area.height - y - height)), 1) << y;
  }

  // The window queries answer the local page in device pixels, with the scale.
  const std::string local_page = std::string(assets::LocalContentScheme) + "://localhost/";
  webkit_web_view_load_uri(view, local_page.c_str());
  ASSERT_TRUE(wait_for_load(view, local_page));
  const std::string bridge = "window." + std::string(shell::PageBridgeName);
  const json answers = page_value(
      view, "Promise.all(['window|inner_size', 'window|scale_factor', 'webview|webview_size'].map(c => " + bridge +
                ".request('plugin:' + c)))");
  const json inner = {{"width", InnerWidth * scale}, {"height", InnerHeight * scale}};
  EXPECT_EQ(answers, (json{inner, scale, inner}));
}

TEST_F(PortalWindowTest, StartsAtItsSizeOrAsHighAsTheWorkAreaHoldsIt) {
  WebKitWebView* view = open("<p>Hello</p>");
  ASSERT_TRUE(view);
  GdkRectangle area;
  gdk_monitor_get_workarea(primary_monitor(), &area);
  const int bars = menu_bar_height(window()) + title_bar_height(window());
  // On a large screen the start size; on a laptop's the work area's height,
  // less the bars above the page.
  const json expected = session().laptop_screen ? json{InnerWidth, area.height - bars} : json{InnerWidth, InnerHeight};
  EXPECT_EQ(page_value(view, "[innerWidth, innerHeight]"), expected) << "on a work area of " << area.width << "x"
                                                                      << area.height << ", bars of " << bars;
  if (!session().wayland) {
    // The whole window is on the work area.
    GtkWidget* widget = GTK_WIDGET(window());
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
    EXPECT_GE(x, area.x);
    EXPECT_GE(y, area.y);
    EXPECT_LE(x + gtk_widget_get_allocated_width(widget), area.x + area.width);
    EXPECT_LE(y + gtk_widget_get_allocated_height(widget), area.y + area.height);
  }
}

TEST_F(PortalWindowTest, ThePageNeverGetsLessThanTheMinimumInnerSize) {
  WebKitWebView* view = open("<p>Hello</p>");
  ASSERT_TRUE(view);
  const auto [min_width, min_height] = app::PortalWindowMinimumSize;
  gtk_window_resize(window(), 400, 300);
  EXPECT_TRUE(wait_for_condition(view, "innerWidth === " + std::to_string(min_width) +
                                           " && innerHeight === " + std::to_string(min_height)))
      << page_value(view, PageSize);
  // Larger again, the window is the page plus the menu bar.
  gtk_window_resize(window(), 1100, 760);
  const int page_height = 760 - menu_bar_height(window());
  EXPECT_TRUE(wait_for_condition(view, "innerWidth === 1100 && innerHeight === " + std::to_string(page_height)))
      << page_value(view, PageSize);
}

TEST_F(PortalWindowTest, KeysReachThePageFirstAndThenTheMenuShortcuts) {
  WebKitWebView* view = open(
      "<input id=field><script>window.keys = [];"
      "addEventListener('keydown', e => keys.push((e.ctrlKey ? 'ctrl+' : '') + (e.shiftKey ? 'shift+' : '') +"
      " e.key.toLowerCase()));</script>");
  ASSERT_TRUE(view);
  ASSERT_EQ(page_value(view, "(field.focus(), document.activeElement === field)"), true);

  ASSERT_TRUE(type_text(window(), "note"));
  EXPECT_TRUE(wait_for_condition(view, "field.value === 'note'")) << page_value(view, "field.value");
  // The engine binds no key to undo or redo: the Edit items' shortcuts do it.
  ASSERT_TRUE(send_keys(window(), "<Control>z"));
  EXPECT_TRUE(wait_for_condition(view, "field.value === ''")) << page_value(view, "field.value");
  ASSERT_TRUE(send_keys(window(), "<Control><Shift>z"));
  EXPECT_TRUE(wait_for_condition(view, "field.value === 'note'")) << page_value(view, "field.value");
  EXPECT_EQ(page_value(view, "keys"), (json{"n", "o", "t", "e", "ctrl+z", "ctrl+shift+z"}));

  // Quit Kestrova: the loop is this test's, so the action is watched, not the end.
  GAction* quit = g_action_map_lookup_action(G_ACTION_MAP(shell::backend_of(app_->handle()).application), "quit");
  ASSERT_TRUE(quit);
  int quits = 0;
  g_signal_connect_swapped(quit, "activate", G_CALLBACK(+[](int* count) { ++*count; }), &quits);
  ASSERT_TRUE(send_keys(window(), "<Control>q"));
  EXPECT_TRUE(wait_until([&] { return quits == 1; }));
  // Close Window.
  ASSERT_TRUE(send_keys(window(), "<Control>w"));
  EXPECT_TRUE(wait_until([&] { return app_->window() == nullptr; }));
}

TEST_F(PortalWindowTest, FullScreenAndZoomGiveThePageMoreRoomAndTakeItBack) {
  // On X11 a window manager grants these states; on Wayland the compositor does.
  std::optional<WindowManager> window_manager;
  if (!session().wayland) {
    window_manager.emplace();
    ASSERT_TRUE(window_manager->wait_until_running()) << "openbox did not start (scripts/setup.sh installs it)";
  }
  WebKitWebView* view = open("<p>Hello</p>");
  ASSERT_TRUE(view);
  GdkRectangle screen;
  gdk_monitor_get_geometry(primary_monitor(), &screen);

  ASSERT_TRUE(send_keys(window(), "F11"));
  EXPECT_TRUE(wait_until([&] { return has_state(window(), GDK_WINDOW_STATE_FULLSCREEN); }));
  // The menu bar stays; the page gets the rest of the screen.
  EXPECT_TRUE(wait_for_condition(view, "innerWidth === " + std::to_string(screen.width)))
      << page_value(view, PageSize) << " on a screen of " << screen.width << "x" << screen.height;
  EXPECT_EQ(page_value(view, "innerHeight"), screen.height - menu_bar_height(window()));

  const std::string back_to_start =
      "innerWidth === " + std::to_string(InnerWidth) + " && innerHeight === " + std::to_string(InnerHeight);
  GtkMenuItem* full_screen = menu_item(window(), {"View", "Toggle Full Screen"});
  ASSERT_TRUE(full_screen);
  gtk_menu_item_activate(full_screen);
  EXPECT_TRUE(wait_until([&] { return !has_state(window(), GDK_WINDOW_STATE_FULLSCREEN); }));
  EXPECT_TRUE(wait_for_condition(view, back_to_start)) << page_value(view, PageSize);

  GtkMenuItem* zoom = menu_item(window(), {"Window", "Zoom"});
  ASSERT_TRUE(zoom);
  gtk_menu_item_activate(zoom);
  EXPECT_TRUE(wait_until([&] { return has_state(window(), GDK_WINDOW_STATE_MAXIMIZED); }));
  EXPECT_TRUE(wait_for_condition(view, "innerWidth > " + std::to_string(InnerWidth))) << page_value(view, PageSize);
  gtk_menu_item_activate(zoom);
  EXPECT_TRUE(wait_until([&] { return !has_state(window(), GDK_WINDOW_STATE_MAXIMIZED); }));
  EXPECT_TRUE(wait_for_condition(view, back_to_start)) << page_value(view, PageSize);
}


// The app's object path on the bus, made from its identifier as GApplication makes it.
std::string bus_path() {
  std::string path = "/" + settings::app_settings().identifier;
  std::replace(path.begin(), path.end(), '.', '/');
  return path;
}

TEST(AppEnd, ClosingQuittingAndTerminatingEachEndWithStatusZero) {
  const std::string name = settings::app_settings().identifier;
  const std::string window_path = bus_path() + "/window/1";
  const struct {
    const char* how;
    std::function<bool(pid_t)> end;
  } ways[] = {
      // What the close button and Close Window do, asked from outside as a
      // desktop shell's window menu asks.
      {"close", [&](pid_t) { return activate_exported_action(name, window_path, "close"); }},
      {"Quit", [&](pid_t) { return activate_exported_action(name, bus_path(), "quit"); }},
      {"SIGTERM", [](pid_t pid) { return kill(pid, SIGTERM) == 0; }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    AppProcess app(KESTROVA_APP);
    ASSERT_TRUE(wait_for_bus_name(name)) << app.standard_error();
    // The application's actions are answered from its main loop, which runs
    // once the window is made; the bus itself answers for a missing window.
    ASSERT_TRUE(exported_actions(name, bus_path())) << app.standard_error();
    const auto window_actions = exported_actions(name, window_path);
    ASSERT_TRUE(window_actions) << app.standard_error();
    EXPECT_NE(std::find(window_actions->begin(), window_actions->end(), "close"), window_actions->end());
    ASSERT_TRUE(way.end(app.pid()));
    const auto status = app.wait_for_exit();
    ASSERT_TRUE(status) << "the app did not end";
    EXPECT_EQ(status->code, 0) << app.standard_error();
    EXPECT_FALSE(status->signal);
  }
}

}  // namespace
}  // namespace kestrova::testing
