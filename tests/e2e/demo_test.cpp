// The demo (scripts/run.sh --demo) as its script runs it: the demo portal
// as a process of its own, the app built against it showing its first page,
// and the portal gone again once the app has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/app_process.h"
#include "support/x11.h"

namespace kestrova::testing {
namespace {

const std::string DemoFolder = KESTROVA_DEMO_FOLDER;

// Whether a process runs the program at `path`.
bool running(const std::filesystem::path& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path() / "exe", error) == path) return true;
  }
  return false;
}

TEST(Demo, ShowsItsFirstPageAndStopsItsPortalWithTheApp) {
  AppProcess demo(KESTROVA_DEMO_LAUNCHER, {.arguments = {DemoFolder}});
  X11Client x11;
  const auto window = x11.wait_for_window("Kestrova");
  ASSERT_TRUE(window) << demo.standard_error();
  // The sign-in page's header (demo/pages/style.css), drawn below the menu
  // bar, left of its text.
  EXPECT_TRUE(x11.wait_for_colour(*window, 16, 40, 0x1d5c63)) << demo.standard_error();
  EXPECT_NE(demo.standard_error().find("kestrova-demo-portal: GET /login 200"), std::string::npos)
      << demo.standard_error();
  EXPECT_TRUE(running(std::filesystem::canonical(DemoFolder + "/kestrova-demo-portal")));

  x11.request_close(*window);
  const auto status = demo.wait_for_exit();
  ASSERT_TRUE(status) << "the demo did not end";
  EXPECT_EQ(status->code, 0) << demo.standard_error();
  EXPECT_FALSE(running(std::filesystem::canonical(DemoFolder + "/kestrova-demo-portal")));
}

}  // namespace
}  // namespace kestrova::testing
