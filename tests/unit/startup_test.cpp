#include "shell/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>

namespace kestrova::shell {
namespace {

TEST(DisplayFailure, NamesWhatWasTried) {
  const std::optional<std::string_view> unset;
  const struct {
    std::optional<std::string_view> display;
    std::optional<std::string_view> wayland_display;
    std::string message;
  } cases[] = {
      {unset, unset, "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"", "", "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {":77", unset, "cannot open display :77"},
      {":77", "", "cannot open display :77"},
      {unset, "wayland-9", "cannot open Wayland display wayland-9"},
      {"", "wayland-9", "cannot open Wayland display wayland-9"},
      {"bogus:x", "wayland-9", "cannot open Wayland display wayland-9 nor display bogus:x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_failure(c.display, c.wayland_display), c.message)
        << c.display.value_or("(unset)") << " " << c.wayland_display.value_or("(unset)");
  }
}

TEST(DataFolderFailure, NamesTheFolderAndTheReason) {
  EXPECT_EQ(data_folder_failure("/home/a/.local/share/health.kestrova.desktop", ENOTDIR),
            "cannot create the data folder /home/a/.local/share/health.kestrova.desktop: Not a directory");
  EXPECT_EQ(data_folder_failure("/x", EACCES), "cannot create the data folder /x: Permission denied");
}

TEST(StartupStops, TheEnvironmentsWithOneLineAndStatusOneAndFaultsByAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(stop_for_environment("cannot open display :77"), ::testing::ExitedWithCode(1),
              "^kestrova: cannot open display :77\n$");
  EXPECT_EXIT(fatal("error while running the Kestrova app: broken"), ::testing::KilledBySignal(SIGABRT),
              "^kestrova: error while running the Kestrova app: broken\n$");
}

}  // namespace
}  // namespace kestrova::shell
