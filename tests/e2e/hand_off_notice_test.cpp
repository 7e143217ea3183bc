// The notice of a link the desktop's launcher could not open, in the window
// of the app in this process: what it says, the address the user can copy,
// one notice for a flood, and how it closes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/hand_off_notice.h"
#include "opener/external_opener.h"
#include "recording_launcher.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/x11.h"

#include <gdk/gdkx.h>  // last: Xlib defines macros such as Status

namespace kestrova::testing {
namespace {

using test::RecordingLauncher;

constexpr const char* Call = "tel:+441234567890";
constexpr const char* Mail = "mailto:clinic@example.org?subject=Appointment";
// Six numbers, as a page of the clinic's departments lists them.
constexpr int Numbers = 6;

std::string number(int i) { return "tel:+4420000000" + std::to_string(10 + i); }

// The numbers sit at the bottom of the page, where a notice that takes its
// room from the top moves nothing under the pointer.
std::string links_page() {
  std::string page = "<!doctype html><title>Contact</title><style>a { display: block; margin: 8px }"
                     " footer { position: fixed; bottom: 0; display: flex }</style>"
                     "<a id=call href='" + std::string(Call) + "'>Call the clinic</a>"
                     "<a id=mail href='" + std::string(Mail) + "'>Email us</a><footer>";
  for (int i = 0; i < Numbers; ++i) {
    page += "<a id=n" + std::to_string(i) + " href='" + number(i) + "'>Department " + std::to_string(i) + "</a>";
  }
  return page + "</footer>";
}

// Whether a thread of the app's opener is left, which may have reaped its
// launcher and not yet told the result.
bool launcher_waits_left() {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == opener::LauncherWaitThread) return true;
  }
  return false;
}

// Runs what other threads have posted to the main loop so far (at the
// default priority): they come before a task of a lower one.
void run_posted_tasks() {
  bool ran = false;
  g_idle_add_full(
      G_PRIORITY_DEFAULT + 1,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &ran, nullptr);
  wait_until([&] { return ran; });
}

// The widgets of `type` below `widget`, internal ones included, in order.
std::vector<GtkWidget*> descendants(GtkWidget* widget, GType type) {
  struct Search {
    GType type;
    std::vector<GtkWidget*> found;
    static void visit(GtkWidget* child, gpointer data) {
      auto& search = *static_cast<Search*>(data);
      if (G_TYPE_CHECK_INSTANCE_TYPE(child, search.type)) search.found.push_back(child);
      if (GTK_IS_CONTAINER(child)) gtk_container_forall(GTK_CONTAINER(child), visit, data);
    }
  } search{type, {}};
  gtk_container_forall(GTK_CONTAINER(widget), Search::visit, &search);
  return search.found;
}

// The portal window of the app in this process, with its links, handing
// them to the recording launcher (or to `launcher`), and its notice bar.
class HandOffNoticeTest : public ::testing::Test {
 protected:
  void open(std::optional<std::string> launcher = RecordingLauncher::path()) {
    portal_.add_page("/login", links_page());
    app_.emplace(portal_, "/login", launcher);
    ASSERT_TRUE(app_->web_view());
    ASSERT_TRUE(wait_for_load(app_->web_view(), portal_.url("/login")));
    const auto bars = descendants(GTK_WIDGET(app_->window()), GTK_TYPE_INFO_BAR);
    ASSERT_EQ(bars.size(), 1u) << "the window has no notice bar";
    bar_ = GTK_INFO_BAR(bars[0]);
    ASSERT_FALSE(shown()) << "a notice before any hand-off";
    // Each time it comes on screen, what it says.
    g_signal_connect(bar_, "show", G_CALLBACK(+[](GtkWidget*, HandOffNoticeTest* self) {
                       self->shown_details_.push_back(self->detail());
                     }),
                     this);
  }

  bool shown() { return gtk_widget_get_mapped(GTK_WIDGET(bar_)); }
  std::vector<GtkLabel*> labels() {
    std::vector<GtkLabel*> found;
    for (GtkWidget* label : descendants(gtk_info_bar_get_content_area(bar_), GTK_TYPE_LABEL)) {
      found.push_back(GTK_LABEL(label));
    }
    return found;
  }
  std::string text() { return labels().size() == 2 ? gtk_label_get_text(labels()[0]) : ""; }
  std::string detail() { return labels().size() == 2 ? gtk_label_get_text(labels()[1]) : ""; }

  // The notice on screen says the words and shows `address`, which can be
  // selected and copied as it is.
  void expect_notice(const std::string& address) {
    EXPECT_EQ(text(), app::HandOffFailedText);
    EXPECT_EQ(detail(), address);
    EXPECT_EQ(shown_details_, (std::vector<std::string>{address}));
    GtkLabel* label = labels().back();
    EXPECT_TRUE(gtk_label_get_selectable(label));
    // Whole on the window's width, once the bar is laid out.
    EXPECT_TRUE(wait_until([&] { return !pango_layout_is_ellipsized(gtk_label_get_layout(label)); }));
    gtk_label_select_region(label, 0, -1);
    g_signal_emit_by_name(label, "copy-clipboard");
    gchar* copied = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    EXPECT_STREQ(copied, address.c_str());
    g_free(copied);
  }

  // A notice takes its room from the page, which GTK lays out and the
  // engine hears of a moment later: both have settled before a link is
  // placed, or the click would land where the link was.
  void click(const char* selector) {
    WebKitWebView* view = app_->web_view();
    GtkWidget* page = GTK_WIDGET(view);
    ASSERT_TRUE(wait_until([&] {
      const int bar = shown() ? gtk_widget_get_allocated_height(GTK_WIDGET(bar_)) : 0;
      const int room = gtk_widget_get_allocated_height(gtk_widget_get_parent(page));
      return gtk_widget_get_allocated_height(page) + bar == room;
    }));
    ASSERT_TRUE(wait_for_condition(view, "innerHeight === " + std::to_string(gtk_widget_get_allocated_height(page))));
    ASSERT_TRUE(click_element(x11_, view, selector)) << selector;
  }

  // Runs the main loop, where the clicks are handled, until the launcher has
  // recorded `count` runs; its log's changes wake the loop.
  std::vector<test::LaunchRecord> wait_for_launches(std::size_t count) {
    GFile* log = g_file_new_for_path((launcher_.directory() / "launches").c_str());
    GFileMonitor* monitor = g_file_monitor_file(log, G_FILE_MONITOR_NONE, nullptr, nullptr);
    g_signal_connect(monitor, "changed", G_CALLBACK(+[] {}), nullptr);
    wait_until([&] { return launcher_.records().size() >= count; });
    g_object_unref(monitor);
    g_object_unref(log);
    return launcher_.records();
  }

  // The bar's close button, clicked as a user clicks it.
  void click_close_button() {
    GtkWidget* button = nullptr;
    for (GtkWidget* shown_button : descendants(GTK_WIDGET(bar_), GTK_TYPE_BUTTON)) {
      if (gtk_widget_get_mapped(shown_button)) button = shown_button;
    }
    ASSERT_TRUE(button) << "no close button";
    GtkWidget* window = GTK_WIDGET(app_->window());
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(button, window, gtk_widget_get_allocated_width(button) / 2,
                                     gtk_widget_get_allocated_height(button) / 2, &x, &y);
    x11_.move_pointer(gdk_x11_window_get_xid(gtk_widget_get_window(window)), x, y);
    x11_.pointer_button(1, true);
    x11_.pointer_button(1, false);
  }

  RecordingLauncher launcher_;
  TestPortal portal_;
  X11Client x11_;
  std::optional<PortalApp> app_;
  GtkInfoBar* bar_ = nullptr;
  std::vector<std::string> shown_details_;
};

TEST_F(HandOffNoticeTest, ALinkTheLauncherCouldNotOpenGetsANoticeWithTheAddressToCopy) {
  const struct {
    const char* what;
    const char* exit;
    const char* link;
    std::string address;
  } cases[] = {
      // xdg-open's own failures: the action failed, or no tool for the address.
      {"exit 4", "4", "#call", Call},
      {"exit 3", "3", "#mail", Mail},
      {"killed", "signal 9", "#n0", number(0)},
  };
  open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    launcher_.set_exit(c.exit);
    shown_details_.clear();
    click(c.link);
    ASSERT_TRUE(wait_until([&] { return shown(); })) << "no notice";
    expect_notice(c.address);
    gtk_info_bar_response(bar_, GTK_RESPONSE_CLOSE);
    ASSERT_FALSE(shown());
  }
}

TEST_F(HandOffNoticeTest, ALauncherThatCannotStartGetsTheNoticeToo) {
  open("/nonexistent/kestrova/xdg-open");
  click("#mail");
  ASSERT_TRUE(wait_until([&] { return shown(); })) << "no notice";
  expect_notice(Mail);
}

TEST_F(HandOffNoticeTest, ALinkTheLauncherOpenedGetsNone) {
  launcher_.set_exit("0");
  open();
  click("#call");
  const auto records = wait_for_launches(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(test::wait_until_reaped(records[0].pid));
  // The next link fails: its notice is the first, and has its address.
  launcher_.set_exit("4");
  click("#mail");
  ASSERT_TRUE(wait_until([&] { return shown(); }));
  EXPECT_EQ(shown_details_, (std::vector<std::string>{Mail}));
}

TEST_F(HandOffNoticeTest, AFloodOfFailuresShowsOneNoticeAndAClickClosesIt) {
  launcher_.set_exit("4");
  open();
  // One after another, each handed off before the next click (the engine
  // drops a navigation that another one overtakes before it is decided);
  // the first failure's notice is on screen before the second click.
  click("#n0");
  ASSERT_TRUE(wait_until([&] { return shown(); }));
  for (int i = 1; i < Numbers; ++i) {
    click(("#n" + std::to_string(i)).c_str());
    ASSERT_EQ(wait_for_launches(i + 1).size(), std::size_t(i + 1));
  }
  // Every launcher failed, and the app has been told of each: the opener's
  // threads tell after they reaped their launcher, then end.
  for (const auto& record : launcher_.records()) EXPECT_TRUE(test::wait_until_reaped(record.pid));
  ASSERT_TRUE(wait_until_checked([] { return !launcher_waits_left(); }));
  run_posted_tasks();
  EXPECT_EQ(shown_details_, (std::vector<std::string>{number(0)})) << "one notice for the flood, the first's";
  EXPECT_EQ(detail(), number(0)) << "the notice stays as it came";

  click_close_button();
  ASSERT_TRUE(wait_until([&] { return !shown(); })) << "the close button did not close it";
  // The button took the keyboard with the click; the page has it back.
  EXPECT_EQ(gtk_window_get_focus(app_->window()), GTK_WIDGET(app_->web_view()));
  // Once closed, the next failure gets a notice of its own.
  click("#call");
  ASSERT_TRUE(wait_until([&] { return shown(); }));
  EXPECT_EQ(shown_details_, (std::vector<std::string>{number(0), Call}));
}

TEST_F(HandOffNoticeTest, ANoticeClosesByItselfInItsTime) {
  launcher_.set_exit("4");
  open();
  click("#call");
  ASSERT_TRUE(wait_until([&] { return shown(); }));
  EXPECT_TRUE(wait_until([&] { return !shown(); }, app::HandOffNoticeTime + std::chrono::seconds(15)));
}

}  // namespace
}  // namespace kestrova::testing
