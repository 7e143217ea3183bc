/*
 * Runs tasks on GLib's default main loop, either handed over from any thread or once after a delay
 * that destroying the timer cancels.
 */
#include <glib.h>

#include "shell/platform.h"

namespace kestrova::shell {
namespace {

class GlibTimer final : public Timer {
 public:
  GlibTimer(std::chrono::milliseconds delay, std::function<void()> task) : task_(std::move(task)) {
    source_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), fire, this, nullptr);
  }
  ~GlibTimer() override {
    if (source_ != 0) g_source_remove(source_);
  }
  // The source holds this object's address, and a copy would remove the same source twice.
  GlibTimer(const GlibTimer&) = delete;
  GlibTimer& operator=(const GlibTimer&) = delete;

 private:
  // The task may drop this timer: nothing of it is used once the task runs.
  static gboolean fire(gpointer self) {
    auto& timer = *static_cast<GlibTimer*>(self);
    // Cleared before the task runs, so a destructor called from it leaves alone the source that
    // the return value ends.
    timer.source_ = 0;
    const auto task = std::move(timer.task_);
    task();
    return G_SOURCE_REMOVE;
  }

  std::function<void()> task_;
  guint source_ = 0;
};

}  // namespace

void on_main_thread(std::function<void()> task) {
  if (g_main_context_is_owner(g_main_context_default())) return task();
  // The destroy callback frees the heap copy, whether or not the task ran. Default priority puts
  // it ahead of GTK's redraws.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::unique_ptr<Timer> start_timer(std::chrono::milliseconds delay, std::function<void()> task) {
  return std::make_unique<GlibTimer>(delay, std::move(task));
}

}  // namespace kestrova::shell
