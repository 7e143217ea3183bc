#include "support/main_loop.h"

#include <glib.h>

namespace kestrova::testing {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  bool expired = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(limit.count()),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  // After expiry the source is already gone through G_SOURCE_REMOVE, and removing it again would
  // make GLib complain.
  if (!expired) g_source_remove(timer);
  return done();
}

bool wait_until_checked(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const guint ticks = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  const bool held = wait_until(done, limit);
  g_source_remove(ticks);
  return held;
}

}  // namespace kestrova::testing
