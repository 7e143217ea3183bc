/*
 * Passes each emission of a signal to a callback through a GLib emission hook.
 */
#include "support/emission_watch.h"

#include <utility>

namespace kestrova::testing {

EmissionWatch::EmissionWatch(GType type, const char* signal, Seen seen)
    : seen_(std::move(seen)),
      signal_(g_signal_lookup(signal, type)),
      hook_(g_signal_add_emission_hook(signal_, 0, &on_emission, this, nullptr)) {}

// The hook holds a plain pointer to this object, so it must not outlive it.
EmissionWatch::~EmissionWatch() { g_signal_remove_emission_hook(signal_, hook_); }

gboolean EmissionWatch::on_emission(GSignalInvocationHint*, guint, const GValue* parameters, gpointer self) {
  static_cast<EmissionWatch*>(self)->seen_(parameters);
  return TRUE;  // stay connected
}

}  // namespace kestrova::testing
