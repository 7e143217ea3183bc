/*
 * Acts as a desktop shell does: waits for a bus name to be owned, then lists or activates the
 * actions its owner exports. Both action functions go through call_actions, which blocks on the
 * shared session connection without running the default main context. An owner that needs this
 * thread's main loop to answer therefore cannot reply during the call.
 */
#include "support/session_bus.h"

#include <gio/gio.h>

#include "support/main_loop.h"

namespace kestrova::testing {
namespace {

// Calls `method` of org.gtk.Actions; the reply, or nullptr.
GVariant* call_actions(const std::string& name, const std::string& object_path, const char* method,
                       GVariant* parameters) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, name.c_str(), object_path.c_str(), "org.gtk.Actions", method,
                                                parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                static_cast<gint>(DefaultWait.count()), nullptr, &error);
  // Drops only this function's reference to the shared connection; the reply does not depend on
  // it.
  g_object_unref(bus);
  if (!reply) {
    g_printerr("org.gtk.Actions.%s at %s: %s\n", method, object_path.c_str(), error->message);
    g_error_free(error);
  }
  return reply;
}

}  // namespace

bool wait_for_bus_name(const std::string& name) {
  bool appeared = false;
  // The handler also fires when the name is already owned at this point, so there is no race with
  // an app that started earlier.
  const guint watch = g_bus_watch_name(
      G_BUS_TYPE_SESSION, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; }, nullptr,
      &appeared, nullptr);
  wait_until([&] { return appeared; });
  // The watch holds a pointer to the local flag, so it must end before the function returns, after
  // a timeout too.
  g_bus_unwatch_name(watch);
  return appeared;
}

std::optional<std::vector<std::string>> exported_actions(const std::string& name, const std::string& object_path) {
  GVariant* reply = call_actions(name, object_path, "List", nullptr);
  if (!reply) return std::nullopt;
  std::vector<std::string> actions;
  GVariantIter* names = nullptr;
  // The "&s" reads below borrow their strings from the reply, so they are copied into the vector
  // before it is released.
  g_variant_get(reply, "(as)", &names);
  const gchar* action = nullptr;
  while (g_variant_iter_next(names, "&s", &action)) actions.emplace_back(action);
  g_variant_iter_free(names);
  g_variant_unref(reply);
  return actions;
}

bool activate_exported_action(const std::string& name, const std::string& object_path, const std::string& action) {
  // The empty "av" stands for an action without a parameter, and the empty "a{sv}" carries no
  // platform data. Both arrays need an explicit type, as GVariant cannot infer one from no
  // elements.
  GVariant* reply =
      call_actions(name, object_path, "Activate",
                   g_variant_new("(s@av@a{sv})", action.c_str(), g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0),
                                 g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)));
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace kestrova::testing
