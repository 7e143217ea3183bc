// The desktop's light or dark preference, read from a settings portal that
// the test owns on the session bus: the menu bar's theme variant, the pages'
// prefers-color-scheme and the window theme query follow it.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "assets/local_content.h"
#include "shell/bridge/bridge_names.h"
#include "support/app_process.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/settings_portal.h"
#include "support/test_portal.h"

namespace kestrova::testing {
namespace {

constexpr std::uint32_t NoPreference = 0;
constexpr std::uint32_t PreferDark = 1;
constexpr std::uint32_t PreferLight = 2;

bool gtk_prefers_dark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

GtkWidget* find_menu_bar(GtkWidget* widget) {
  if (GTK_IS_MENU_BAR(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  // forall: the application window's menu bar is an internal child.
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer out) {
        auto** result = static_cast<GtkWidget**>(out);
        if (!*result) *result = find_menu_bar(child);
      },
      &found);
  return found;
}

// A dark variant draws light text on a dark ground.
bool menu_bar_text_is_light(GtkWindow* window) {
  GtkWidget* menu_bar = find_menu_bar(GTK_WIDGET(window));
  if (!menu_bar) {
    ADD_FAILURE() << "the window has no menu bar";
    return false;
  }
  GtkStyleContext* style = gtk_widget_get_style_context(menu_bar);
  GdkRGBA text;
  gtk_style_context_get_color(style, gtk_style_context_get_state(style), &text);
  return 0.2126 * text.red + 0.7152 * text.green + 0.0722 * text.blue > 0.5;
}

// The portal app showing the local page, whose requests may ask the window's
// theme.
class AppearanceTest : public ::testing::Test {
 protected:
  void start() {
    portal_.add_page("/login", "<!doctype html><title>Login</title>");
    app_.emplace(portal_);
    view_ = app_->web_view();
    ASSERT_TRUE(wait_for_load(view_, portal_.url("/login")));
    const std::string local = std::string(assets::LocalContentScheme) + "://localhost/";
    webkit_web_view_load_uri(view_, local.c_str());
    ASSERT_TRUE(wait_for_load(view_, local));
  }

  // Everything that follows the preference shows `dark`, once the app has
  // taken it.
  void expect_dark(bool dark) {
    ASSERT_TRUE(wait_until([&] { return gtk_prefers_dark() == dark; })) << "GTK's dark variant is not " << dark;
    EXPECT_EQ(menu_bar_text_is_light(app_->window()), dark);
    const std::string wanted = dark ? "true" : "false";
    EXPECT_TRUE(wait_for_condition(view_, "matchMedia('(prefers-color-scheme: dark)').matches === " + wanted));
    EXPECT_EQ(page_value(view_, "window." + std::string(shell::PageBridgeName) + ".request('plugin:window|theme')"),
              dark ? "dark" : "light");
  }

  TestPortal portal_;
  std::optional<PortalApp> app_;
  WebKitWebView* view_ = nullptr;
};

// By the portal's version: 1 answers only Read, with the value wrapped once
// more. One app per test process, as GApplication allows.
class AppearanceByPortalVersion : public AppearanceTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(AppearanceByPortalVersion, FollowsThePreferenceAtStartAndWhenItChanges) {
  SettingsPortal settings(PreferDark, GetParam());
  ASSERT_TRUE(settings.owns_name());
  start();
  expect_dark(true);
  const struct {
    std::uint32_t value;
    bool dark;
  } changes[] = {{PreferLight, false}, {PreferDark, true}, {NoPreference, false}, {PreferDark, true}, {7, false}};
  for (const auto& change : changes) {
    SCOPED_TRACE("changed to " + std::to_string(change.value));
    settings.set_color_scheme(change.value);
    expect_dark(change.dark);
  }
}

INSTANTIATE_TEST_SUITE_P(Portal, AppearanceByPortalVersion, ::testing::Values(2u, 1u));

TEST_F(AppearanceTest, StartsLightWhenTheDesktopPrefersLight) {
  SettingsPortal settings(PreferLight, 2);
  ASSERT_TRUE(settings.owns_name());
  start();
  expect_dark(false);
  settings.set_color_scheme(PreferDark);
  expect_dark(true);
}

// Each application reloads the theme, some 15 ms of the main thread: ten
// thousand of them left the bridge unanswered for minutes.
TEST_F(AppearanceTest, AFloodOfUnchangedAndMalformedSettingsLeavesTheBridgeAnswering) {
  SettingsPortal settings(PreferDark, 2);
  ASSERT_TRUE(settings.owns_name());
  start();
  expect_dark(true);
  settings.flood(10000);
  expect_dark(true);
  settings.set_color_scheme(PreferLight);
  expect_dark(false);
}

TEST_F(AppearanceTest, WithoutAPortalStaysLight) {
  start();
  expect_dark(false);
}

// On a portal it reaches, so that nothing but the missing settings portal
// could make it say anything.
TEST(AppearanceWithoutAPortal, TheAppPrintsNothing) {
  TestPortal portal;
  portal.add_page("/login", "<!doctype html><title>Login</title><script>fetch('/seen?loaded')</script>");
  portal.add_page("/seen", "");
  AppProcess app(KESTROVA_TEST_PORTAL_APP,
                 AppProcess::Options{.environment = {{"KESTROVA_TEST_PORTAL_LOGIN", portal.url("/login")},
                                                     {"KESTROVA_TEST_PORTAL_CERTIFICATE", portal.certificate_file()}}});
  ASSERT_TRUE(wait_until([&] { return portal.request_count("/seen?loaded") == 1; })) << app.standard_error();
  kill(app.pid(), SIGTERM);
  const auto status = app.wait_for_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(app.standard_error(), "");
}

}  // namespace
}  // namespace kestrova::testing
