// Entry point of the end-to-end test programs: GTK first, and on X11 a
// screenshot of the whole screen for every failing test.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include <gdk/gdkx.h>  // last: Xlib defines macros such as Status

namespace {

class ScreenshotOnFailure : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    // A Wayland client cannot read the screen.
    if (!test.result()->Failed() || !GDK_IS_X11_DISPLAY(gdk_display_get_default())) return;
    GdkWindow* root = gdk_get_default_root_window();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                                 gdk_window_get_height(root));
    if (!shot) return;
    const std::string path = std::string(KESTROVA_SCREENSHOT_DIR) + "/" + test.test_suite_name() + "." +
                             test.name() + ".png";
    if (gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) {
      std::fprintf(stderr, "screenshot: %s\n", path.c_str());
    }
    g_object_unref(shot);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "end-to-end tests need a display\n");
    return 1;
  }
  g_mkdir_with_parents(KESTROVA_SCREENSHOT_DIR, 0755);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
  return RUN_ALL_TESTS();
}
