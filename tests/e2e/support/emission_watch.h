// Watching every emission of a signal, whichever instance emits it: for
// objects the app creates and the tests cannot reach to connect to.
#pragma once

#include <glib-object.h>

#include <functional>

namespace kestrova::testing {

class EmissionWatch {
 public:
  // Called with the emission's parameters, the emitting instance first.
  using Seen = std::function<void(const GValue* parameters)>;

  // Watches `signal` of `type` until destroyed.
  EmissionWatch(GType type, const char* signal, Seen seen);
  ~EmissionWatch();
  EmissionWatch(const EmissionWatch&) = delete;
  EmissionWatch& operator=(const EmissionWatch&) = delete;

 private:
  static gboolean on_emission(GSignalInvocationHint*, guint, const GValue* parameters, gpointer self);

  Seen seen_;
  guint signal_;
  gulong hook_;
};

}  // namespace kestrova::testing
