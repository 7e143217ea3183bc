/*
 * Gives the shell a platform whose windows, web views, timers and task queue are plain lists that
 * a test reads and drives by hand. start_backend puts a FakePlatform into the application,
 * make_window builds the windows and web views on it, and these append what they are asked to its
 * log. Posted tasks and pending timers belong to the process instead, so applications in one test
 * binary share them.
 */
#include "fake_platform.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "shell/app/app_state.h"
#include "shell/web_view/web_view.h"

namespace kestrova::shell {
namespace {

// Set while the program's statics are initialised, which for a test binary is on the thread that
// goes on to run main.
const std::thread::id MainThread = std::this_thread::get_id();

struct PostedTasks {
  std::mutex mutex;
  std::vector<std::function<void()>> tasks;
};

PostedTasks& posted() {
  static PostedTasks tasks;
  return tasks;
}

struct PendingTimer {
  std::chrono::milliseconds delay;
  std::function<void()> task;
};

// Shared with each timer's handle, which takes its entry out when dropped.
std::vector<std::shared_ptr<PendingTimer>>& timers() {
  static std::vector<std::shared_ptr<PendingTimer>> pending;
  return pending;
}

class FakeTimer final : public Timer {
 public:
  explicit FakeTimer(std::weak_ptr<PendingTimer> entry) : entry_(std::move(entry)) {}
  ~FakeTimer() override {
    // Once the timer has run the entry is gone and there is nothing to take out. While its own
    // task runs, run_first_timer still holds the entry, so lock succeeds and the erase finds no
    // match.
    if (const auto entry = entry_.lock()) std::erase(timers(), entry);
  }

 private:
  std::weak_ptr<PendingTimer> entry_;
};

std::string edit_name(EditingCommand command) {
  switch (command) {
    case EditingCommand::undo: return "undo";
    case EditingCommand::redo: return "redo";
    case EditingCommand::cut: return "cut";
    case EditingCommand::copy: return "copy";
    case EditingCommand::paste: return "paste";
    case EditingCommand::select_all: return "select all";
  }
  return "?";
}

}  // namespace

void on_main_thread(std::function<void()> task) {
  // On the main thread the task runs before this returns, ahead of tasks still waiting in the
  // queue.
  if (std::this_thread::get_id() == MainThread) return task();
  const std::lock_guard lock(posted().mutex);
  posted().tasks.push_back(std::move(task));
}

void run_posted_tasks() {
  std::vector<std::function<void()>> tasks;
  {
    const std::lock_guard lock(posted().mutex);
    // Taken out under the lock but run after its release, so a task that waits for a posting
    // thread, or calls this function itself, does not deadlock. What is posted meanwhile waits for
    // the next call.
    tasks.swap(posted().tasks);
  }
  for (auto& task : tasks) task();
}

std::unique_ptr<Timer> start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  auto entry = std::make_shared<PendingTimer>(PendingTimer{delay, std::move(task)});
  timers().push_back(entry);
  // The list owns the entry and the handle only watches it, so the caller must keep the handle:
  // dropping it cancels the timer. No clock runs; the delay is just recorded.
  return std::make_unique<FakeTimer>(entry);
}

std::vector<std::chrono::milliseconds> pending_timers() {
  std::vector<std::chrono::milliseconds> delays;
  for (const auto& timer : timers()) delays.push_back(timer->delay);
  return delays;
}

bool run_first_timer() {
  if (timers().empty()) return false;
  // Out of the list first, as a toolkit's timer is once it fires.
  const auto timer = timers().front();
  // Were the entry still listed while its task ran, a task that drops its own handle would take it
  // out, and erasing the first entry afterwards would hit the next timer.
  timers().erase(timers().begin());
  auto task = std::move(timer->task);
  task();
  return true;
}

Status start_backend(AppHandle& app) {
  app.internals().platform = std::make_shared<FakePlatform>();
  return Ok{};
}

Status FakeWebView::load(const core::Url& url) {
  if (std::ranges::find(refused, url.href()) != refused.end()) return Error{"the engine refuses " + url.href()};
  platform_.log.push_back("load " + label_ + " " + url.href());
  return Ok{};
}

Status FakeWebView::load_html(const std::string& html, const core::Url& address) {
  if (std::ranges::find(refused, address.href()) != refused.end()) return Error{"the engine refuses " + address.href()};
  platform_.log.push_back("html " + label_ + " " + address.href());
  pages_shown.push_back(html);
  return Ok{};
}

void FakeWebView::run_script(std::string script) {
  platform_.log.push_back("script " + label_);
  scripts.push_back(std::move(script));
}

void FakeWebView::run_editing_command(EditingCommand command) {
  platform_.log.push_back(edit_name(command) + " " + label_);
}

void FakeWebView::print(PrintDone done) {
  platform_.log.push_back("print " + label_);
  prints.push_back(std::move(done));
}

bool FakeWebView::try_close() {
  platform_.log.push_back("try close " + label_);
  return pages_can_be_asked;
}

void FakeWindow::present() { platform_.log.push_back("present " + label_); }

void FakeWindow::close() {
  platform_.log.push_back("close " + label_);
  auto app = app_.lock();
  // If the shell says no, or the application has already ended, the window stays and only the
  // close is logged.
  if (app && window_close_requested(*app, label_)) destroy();
}

void FakeWindow::destroy() {
  // The shell forgets the window while it goes.
  const auto self = shared_from_this();
  platform_.log.push_back("destroy " + label_);
  web_view_.reset();
  if (auto app = app_.lock()) platform_.after_gone.push_back(window_destroyed(*app, label_));
}

void FakeWindow::minimize() { platform_.log.push_back("minimize " + label_); }
void FakeWindow::toggle_maximized() { platform_.log.push_back("toggle maximized " + label_); }
void FakeWindow::toggle_full_screen() { platform_.log.push_back("toggle full screen " + label_); }

Status FakeWindow::start_dragging() {
  platform_.log.push_back("drag " + label_);
  return Ok{};
}

void FakeWindow::show_notice(const WindowNotice& notice, std::function<void()> closed) {
  // Runs the earlier notice's callback before the new one replaces it; otherwise the earlier one
  // would never be called.
  close_notice();
  platform_.log.push_back("notice " + label_ + " " + notice.detail);
  notices.push_back(notice);
  notice_closed_ = std::move(closed);
}

void FakeWindow::close_notice() {
  // Emptied before the call, so a callback runs at most once, even if it shows another notice or
  // closes this one again.
  if (auto closed = std::exchange(notice_closed_, nullptr)) closed();
}

std::shared_ptr<NativeWindow> FakePlatform::make_window(const AppHandle& app, const WindowSpec& window_spec,
                                                        std::shared_ptr<WebView> web_view) {
  log.push_back("make " + window_spec.label);
  web_view->attach(std::make_unique<FakeWebView>(*this, window_spec.label));
  auto window = std::make_shared<FakeWindow>(*this, app, window_spec.label, std::move(web_view));
  // Only the title is carried over into what info reports; the sizes in the spec are not applied.
  window->shown.title = window_spec.title;
  return window;
}

int FakePlatform::run_loop() {
  log.push_back("run");
  return loop ? loop() : 0;
}

WindowSpec portal_window(std::string label, std::string url, NavigationHandler on_navigation) {
  return {.label = std::move(label),
          .start_url = *core::parse_url(url),
          .title = "Kestrova",
          .inner_size = {1280, 840},
          .min_inner_size = {960, 640},
          .max_inner_size = std::nullopt,
          .centred = true,
          .on_navigation = std::move(on_navigation)};
}

FakePlatform& fake_platform(const AppHandle& app) { return static_cast<FakePlatform&>(*app.internals().platform); }

FakeWindow& fake_window(const AppHandle& app, std::string_view label) {
  // The label must name a window the shell still knows, as the result is dereferenced.
  return static_cast<FakeWindow&>(*app.internals().windows.window(label));
}

FakeWebView& fake_web_view(const AppHandle& app, std::string_view label) {
  return static_cast<FakeWebView&>(*app.internals().windows.web_view(label)->native());
}

}  // namespace kestrova::shell
