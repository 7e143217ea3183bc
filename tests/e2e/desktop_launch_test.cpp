// The installed app as a desktop starts it: by its desktop entry, found by
// its id on XDG_DATA_DIRS, with the window and icon the entry names.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/app_settings.h"
#include "support/app_process.h"
#include "support/x11.h"

namespace kestrova::testing {
namespace {

constexpr const char* Title = "Kestrova";
const std::string InstalledTree = KESTROVA_INSTALLED_TREE;

using Sizes = std::vector<std::pair<int, int>>;

void end_app(AppProcess& app) {
  kill(app.pid(), SIGTERM);
  const auto status = app.wait_for_exit();
  ASSERT_TRUE(status) << "the app did not end";
  EXPECT_EQ(status->code, 0);
}

TEST(DesktopLaunch, EntryStartsTheInstalledAppWithTheWindowClassAndIconItNames) {
  const std::string id = settings::app_settings().identifier;
  const std::string entry_path = InstalledTree + "/usr/share/applications/" + id;
  GKeyFile* entry = g_key_file_new();
  GError* error = nullptr;
  ASSERT_TRUE(g_key_file_load_from_file(entry, entry_path.c_str(), G_KEY_FILE_NONE, &error))
      << entry_path << ": " << (error ? error->message : "");
  gchar* wm_class = g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_STARTUP_WM_CLASS, nullptr);
  ASSERT_TRUE(wm_class) << "the entry names no StartupWMClass";
  const std::string startup_wm_class = wm_class;
  g_free(wm_class);
  g_key_file_free(entry);

  // The launcher hands the app over and ends; the app then becomes this
  // process's child, so it can be waited for.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const std::string data_dirs = InstalledTree + "/usr/share:/usr/local/share:/usr/share";
  const std::string path = InstalledTree + "/usr/bin:" + std::getenv("PATH");
  setenv("XDG_DATA_DIRS", data_dirs.c_str(), 1);
  setenv("PATH", path.c_str(), 1);
  AppProcess launcher(KESTROVA_GTK_LAUNCH, {.arguments = {id}});
  const auto launched = launcher.wait_for_exit();
  ASSERT_TRUE(launched) << "gtk-launch did not end";
  ASSERT_EQ(launched->code, 0) << launcher.standard_error();

  X11Client x11;
  const auto window = x11.wait_for_window(Title);
  ASSERT_TRUE(window) << launcher.standard_error();
  const auto pid = x11.pid(*window);
  ASSERT_TRUE(pid);
  AppProcess app = AppProcess::adopt(*pid);
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(*pid) + "/exe"),
            InstalledTree + "/usr/bin/kestrova");
  EXPECT_EQ(x11.wm_class(*window), (std::pair{startup_wm_class, startup_wm_class}));
  // The icons installed in the hicolor theme under the identifier; which of
  // their sizes GTK hands over depends on the theme's cache, but 128x128
  // exists only there.
  const Sizes sizes = x11.icon_sizes(*window);
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair{128, 128}), sizes.end());
  end_app(app);
}

TEST(DesktopLaunch, WithoutAnInstalledIconTheWindowKeepsTheCompiledInOne) {
  const std::string id = settings::app_settings().identifier;
  for (const char* share : {"/usr/share", "/usr/local/share"}) {
    if (std::filesystem::exists(std::string(share) + "/icons/hicolor/32x32/apps/" + id + ".png")) {
      GTEST_SKIP() << "the app is installed in " << share << ", so its icon is in the theme";
    }
  }
  AppProcess app(KESTROVA_APP);
  X11Client x11;
  const auto window = x11.wait_for_window(app.pid(), Title);
  ASSERT_TRUE(window) << app.standard_error();
  EXPECT_EQ(x11.icon_sizes(*window), (Sizes{{32, 32}}));
  end_app(app);
}

}  // namespace
}  // namespace kestrova::testing
