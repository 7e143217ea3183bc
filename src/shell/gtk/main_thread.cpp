/*
 * Runs a task inline when the calling thread owns the default main context, and otherwise queues a
 * heap copy of it there.
 */
#include <glib.h>

#include "shell/platform.h"

namespace kestrova::shell {

void on_main_thread(std::function<void()> task) {
  if (g_main_context_is_owner(g_main_context_default())) return task();
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        // Removing the source also triggers the destroy notify, which deletes the task.
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kestrova::shell
