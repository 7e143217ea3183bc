// A platform for unit tests of the shell: no toolkit, but windows and web
// views that do what the shell asks of them the way a toolkit would (a
// window asked to close asks the shell, then goes) and record it all. The
// test's thread is the main thread; tasks posted from other threads wait
// for run_posted_tasks.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app/app.h"
#include "shell/app/app_life.h"
#include "shell/platform.h"

namespace kestrova::shell {

class FakePlatform;

class FakeWebView final : public NativeWebView {
 public:
  FakeWebView(FakePlatform& platform, std::string label) : platform_(platform), label_(std::move(label)) {}

  // Both refuse the addresses in `refused`, as an engine refuses one it cannot take.
  Status load(const core::Url& url) override;
  Status load_html(const std::string& html, const core::Url& address) override;
  void run_script(std::string script) override;
  void run_editing_command(EditingCommand command) override;
  void print(PrintDone done) override;
  // Recorded; whether the page can be asked is `pages_can_be_asked`, and
  // the test gives the page's answer.
  bool try_close() override;

  bool pages_can_be_asked = false;
  std::vector<std::string> scripts;
  std::vector<std::string> pages_shown;
  std::vector<std::string> refused;
  std::vector<PrintDone> prints;

 private:
  FakePlatform& platform_;
  std::string label_;
};

class FakeWindow final : public NativeWindow, public std::enable_shared_from_this<FakeWindow> {
 public:
  FakeWindow(FakePlatform& platform, const AppHandle& app, std::string label, std::shared_ptr<WebView> web_view)
      : platform_(platform), app_(app), label_(std::move(label)), web_view_(std::move(web_view)) {}

  void present() override;
  // As a toolkit does: asks the shell, then destroys the window.
  void close() override;
  // As a toolkit does: the web view goes with the window, the shell is told.
  void destroy() override;
  void minimize() override;
  void toggle_maximized() override;
  void toggle_full_screen() override;
  WindowInfo info() const override { return shown; }
  Status start_dragging() override;
  // As a toolkit does: one notice at a time, the one before closed first.
  void show_notice(const WindowNotice& notice, std::function<void()> closed) override;
  // The user closes the notice shown, or its time passes.
  void close_notice();

  WindowInfo shown;
  // Every notice shown, in order.
  std::vector<WindowNotice> notices;

 private:
  FakePlatform& platform_;
  WeakAppHandle app_;
  std::string label_;
  // As the native web view keeps it: until the window goes.
  std::shared_ptr<WebView> web_view_;
  std::function<void()> notice_closed_;
};

class FakePlatform final : public Platform {
 public:
  std::shared_ptr<NativeWindow> make_window(const AppHandle& app, const WindowSpec& window_spec,
                                            std::shared_ptr<WebView> web_view) override;
  int run_loop() override;
  void quit() override { log.push_back("quit"); }
  void show_about() override { log.push_back("about"); }
  std::vector<MonitorInfo> monitors() const override { return screens; }
  std::optional<Point> cursor_position() const override { return cursor; }

  // What the windows and web views were asked, in order: "present main", ...
  std::vector<std::string> log;
  // What the shell answered when each window went.
  std::vector<AfterWindowGone> after_gone;
  // What the event loop does while it runs; its result is the exit status.
  std::function<int()> loop;
  std::vector<MonitorInfo> screens;
  std::optional<Point> cursor;
};

// A window as the portal's is made, labelled `label`, at `url`.
WindowSpec portal_window(std::string label, std::string url = "https://portal.example/login",
                         NavigationHandler on_navigation = nullptr);

FakePlatform& fake_platform(const AppHandle& app);
FakeWindow& fake_window(const AppHandle& app, std::string_view label);
FakeWebView& fake_web_view(const AppHandle& app, std::string_view label);

// Runs the tasks other threads posted to the main thread.
void run_posted_tasks();

// The delays of the timers started and not yet run or dropped, in the
// order they were started.
std::vector<std::chrono::milliseconds> pending_timers();
// Runs the first of them, as its time has come; false when there is none.
bool run_first_timer();

}  // namespace kestrova::shell
