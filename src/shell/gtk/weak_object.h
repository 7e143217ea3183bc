// A weak reference to a GObject that may go away on the main thread while
// something waits to use it.
#pragma once

#include <glib-object.h>

#include <memory>

namespace kestrova::shell {

template <class T>
class WeakObject {
 public:
  explicit WeakObject(T* object) { g_weak_ref_init(&ref_, object); }
  ~WeakObject() { g_weak_ref_clear(&ref_); }
  WeakObject(const WeakObject&) = delete;
  WeakObject& operator=(const WeakObject&) = delete;

  // A strong reference for the caller's use, or nullptr when it is gone.
  std::unique_ptr<T, void (*)(T*)> get() {
    return {static_cast<T*>(g_weak_ref_get(&ref_)), [](T* object) { if (object) g_object_unref(object); }};
  }

 private:
  GWeakRef ref_;
};

}  // namespace kestrova::shell
