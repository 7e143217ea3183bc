/*
 * Serves one setting over D-Bus from a private connection. The constructor connects, registers the
 * object and only then requests the bus name, so a client that sees the name appear finds the
 * object in place. Calls and reads of the version property are answered from color_scheme_ and
 * version_ in the main context that was the thread's default at registration, which has to run for
 * replies to go out. set_color_scheme and flood broadcast signals and flush them before they
 * return.
 */
#include "support/settings_portal.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrova::testing {
namespace {

constexpr const char* ObjectPath = "/org/freedesktop/portal/desktop";
constexpr const char* Interface = "org.freedesktop.portal.Settings";
// Reads are matched against this namespace and the key below; other pairs get the NotFound error.
constexpr const char* Namespace = "org.freedesktop.appearance";
constexpr const char* Key = "color-scheme";

// The interface as xdg-desktop-portal describes it; version 1 lacks ReadOne.
std::string introspection(std::uint32_t version) {
  // GDBus checks incoming calls against this description. With version 1 it rejects ReadOne
  // itself, and it refuses arguments of the wrong type, so on_method_call tests neither.
  return std::string("<node><interface name='") + Interface +
         "'>"
         "<method name='ReadAll'><arg type='as' direction='in'/><arg type='a{sa{sv}}' direction='out'/></method>"
         "<method name='Read'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
         "<arg type='v' direction='out'/></method>" +
         (version >= 2 ? "<method name='ReadOne'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
                         "<arg type='v' direction='out'/></method>"
                       : "") +
         "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
         "<property name='version' type='u' access='read'/>"
         "</interface></node>";
}

}  // namespace

// Failures are recorded as test failures, not thrown. owns_name_ then stays false, and the
// destructor releases whatever was set up before the failure.
SettingsPortal::SettingsPortal(std::uint32_t color_scheme, std::uint32_t version)
    : color_scheme_(color_scheme), version_(version) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (address) {
    // A connection of its own, unlike the shared one from g_bus_get_sync, has its own unique name,
    // so other code in this process sees a separate peer and closing it leaves the shared one
    // alone. The message bus flag makes GDBus send the Hello that the bus requires before other
    // calls.
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
  }
  // The error comes from whichever step failed, finding the address or connecting to it.
  if (!connection_) {
    ADD_FAILURE() << "settings portal: " << error->message;
    g_error_free(error);
    return;
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection(version).c_str(), nullptr);
  static const GDBusInterfaceVTable vtable = {
      on_method_call,
      // The one property, "version".
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer data) {
        return g_variant_new_uint32(static_cast<SettingsPortal*>(data)->version_);
      },
      nullptr,
      {}};
  // The registration keeps `this` as a raw pointer, so the object must stay where it is until the
  // destructor unregisters it.
  registration_ = g_dbus_connection_register_object(connection_, ObjectPath, node->interfaces[0], &vtable, this,
                                                    nullptr, nullptr);
  // The registration holds its own reference to the interface description.
  g_dbus_node_info_unref(node);
  // Without DO_NOT_QUEUE the request would wait in line behind a present owner, and the name could
  // arrive here later, after owns_name_ had been settled as false.
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    ADD_FAILURE() << "settings portal: " << error->message;
    g_error_free(error);
    return;
  }
  guint32 result = 0;
  g_variant_get(reply, "(u)", &result);
  g_variant_unref(reply);
  // When another connection holds the name the bus answers 3, which gives false.
  owns_name_ = result == 1;  // the primary owner
}

SettingsPortal::~SettingsPortal() {
  if (!connection_) return;
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  // The bus releases the name when the connection closes, so another portal can then take it.
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

// The value is stored before the signal goes out, so a client that reads it again on the signal
// gets the new one. Needs the connection to have been made.
void SettingsPortal::set_color_scheme(std::uint32_t value) {
  color_scheme_ = value;
  g_dbus_connection_emit_signal(connection_, nullptr, ObjectPath, Interface, "SettingChanged",
                                g_variant_new("(ssv)", Namespace, Key, g_variant_new_uint32(value)), nullptr);
  // Emitting only queues the message; the flush blocks until it has been written to the bus.
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

// Each round queues two signals, so a count of 3 sends six. The stored value does not change.
void SettingsPortal::flood(int count) {
  for (int i = 0; i < count; ++i) {
    g_dbus_connection_emit_signal(connection_, nullptr, ObjectPath, Interface, "SettingChanged",
                                  g_variant_new("(ssv)", Namespace, Key, g_variant_new_uint32(color_scheme_)),
                                  nullptr);
    // The last argument is a bare "u" where the interface declares a "v", so the body has the type
    // (ssu) and not (ssv).
    g_dbus_connection_emit_signal(connection_, nullptr, ObjectPath, Interface, "SettingChanged",
                                  g_variant_new("(ssu)", Namespace, Key, color_scheme_), nullptr);
  }
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

void SettingsPortal::on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto& portal = *static_cast<SettingsPortal*>(data);
  // The new variant is floating: the container it is put into takes ownership, and a path that
  // uses no container has to free it.
  GVariant* value = g_variant_new_uint32(portal.color_scheme_);
  if (g_str_equal(method, "ReadAll")) {
    // ReadAll returns the one setting whatever namespaces the caller lists. Adding or packing a
    // builder by pointer also ends it, so neither builder needs clearing.
    GVariantBuilder settings;
    g_variant_builder_init(&settings, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&settings, "{sv}", Key, value);
    GVariantBuilder all;
    g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&all, "{sa{sv}}", Namespace, &settings);
    return g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &all));
  }
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  // Both strings are borrowed from the parameters and are not freed here.
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  if (!g_str_equal(name_space, Namespace) || !g_str_equal(key, Key)) {
    // No container has taken the value on this path; sinking the floating reference and dropping
    // it frees the variant.
    g_variant_unref(g_variant_ref_sink(value));
    return g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                      "Requested setting not found");
  }
  // Read's answer is a variant holding the variant that holds the value.
  if (g_str_equal(method, "Read")) value = g_variant_new_variant(value);
  // The "(v)" adds one variant layer for both methods. For the value 1, ReadOne answers <uint32 1>
  // and Read <<uint32 1>>.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

}  // namespace kestrova::testing
