// The app as the desktop reaches it over the session bus: its well-known
// name, and the action groups GtkApplication exports for the application
// and for each of its windows (org.gtk.Actions), which desktop shells call
// from their own menus.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrova::testing {

// Waits until `name` has an owner on the session bus.
bool wait_for_bus_name(const std::string& name);

// The actions of the group at `object_path` of `name`'s owner, or nothing
// when it exports no group there. The owner answers from its main loop; for
// a path where nothing is exported, the bus connection answers at once.
std::optional<std::vector<std::string>> exported_actions(const std::string& name, const std::string& object_path);

// Activates `action` of the group at `object_path` of `name`'s owner; false
// when the call failed.
bool activate_exported_action(const std::string& name, const std::string& object_path, const std::string& action);

}  // namespace kestrova::testing
