#include "shell/gtk/desktop_appearance.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

#include "shell/window/appearance.h"

namespace kestrova::shell {
namespace {

constexpr const char* PortalBusName = "org.freedesktop.portal.Desktop";
constexpr const char* PortalObjectPath = "/org/freedesktop/portal/desktop";
constexpr const char* SettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* AppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* ColorSchemeKey = "color-scheme";
constexpr const char* DarkVariantSetting = "gtk-application-prefer-dark-theme";

// The number inside a setting's value, however many variants wrap it: Read
// wraps it once more than ReadOne and SettingChanged.
std::optional<std::uint32_t> setting_number(GVariant* value) {
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<std::uint32_t> number;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) number = g_variant_get_uint32(inner);
  g_variant_unref(inner);
  return number;
}

bool toolkit_prefers_dark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), DarkVariantSetting, &dark, nullptr);
  return dark != FALSE;
}

}  // namespace

class DesktopAppearance : public std::enable_shared_from_this<DesktopAppearance> {
 public:
  DesktopAppearance()
      : cancellable_(g_cancellable_new()), toolkit_dark_(toolkit_prefers_dark()), updates_(toolkit_dark_) {}

  ~DesktopAppearance() {
    g_cancellable_cancel(cancellable_);
    if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    if (bus_) g_object_unref(bus_);
    g_object_unref(cancellable_);
  }

  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

  void start() { g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_bus, weak_data()); }

 private:
  using Weak = std::weak_ptr<DesktopAppearance>;

  // Every callback holds the tracker weakly: it may be gone when one comes.
  gpointer weak_data() { return new Weak(weak_from_this()); }
  static std::shared_ptr<DesktopAppearance> take(gpointer data) {
    auto* weak = static_cast<Weak*>(data);
    auto alive = weak->lock();
    delete weak;
    return alive;
  }

  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    const auto self = take(data);
    if (!bus) return;  // no session bus: nothing to follow
    if (!self) return g_object_unref(bus);
    self->bus_ = bus;
    self->subscription_ = g_dbus_connection_signal_subscribe(
        bus, PortalBusName, SettingsInterface, "SettingChanged", PortalObjectPath, AppearanceNamespace,
        G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed, self->weak_data(),
        [](gpointer weak) { delete static_cast<Weak*>(weak); });
    self->read(true);
  }

  // Asks the portal for the setting, with ReadOne or, for portals before
  // version 2, Read. An absent portal answers with an error at once, and
  // that is all: no warning, the app keeps GTK's own setting.
  void read(bool read_one) {
    g_dbus_connection_call(bus_, PortalBusName, PortalObjectPath, SettingsInterface, read_one ? "ReadOne" : "Read",
                           g_variant_new("(ss)", AppearanceNamespace, ColorSchemeKey), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancellable_, read_one ? on_read_one : on_read, weak_data());
  }

  static void on_read_one(GObject* bus, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    const auto self = take(data);
    const bool old_portal = error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    if (error) g_error_free(error);
    if (self && old_portal) self->read(false);
    if (self && reply) self->apply_reply(reply);
    if (reply) g_variant_unref(reply);
  }

  static void on_read(GObject* bus, GAsyncResult* result, gpointer data) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    const auto self = take(data);
    if (self && reply) self->apply_reply(reply);
    if (reply) g_variant_unref(reply);
  }

  static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer data) {
    const auto self = static_cast<Weak*>(data)->lock();
    if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    if (g_strcmp0(name_space, AppearanceNamespace) == 0 && g_strcmp0(key, ColorSchemeKey) == 0) {
      self->apply(setting_number(value));
    }
    g_variant_unref(value);
  }

  void apply_reply(GVariant* reply) {
    GVariant* value = g_variant_get_child_value(reply, 0);
    apply(setting_number(value));
    g_variant_unref(value);
  }

  // GTK switches the theme to its dark variant (a theme reload, some 15 ms
  // of the main thread) and the web views, which watch this setting, switch
  // their pages' prefers-color-scheme. Applied from an idle callback, which
  // runs once the signals waiting on the bus have been read.
  void apply(std::optional<std::uint32_t> value) {
    if (!updates_.offer(prefers_dark(color_scheme_from(value), toolkit_dark_))) return;
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, on_apply_pending, weak_data(), nullptr);
  }

  static gboolean on_apply_pending(gpointer data) {
    const auto self = take(data);
    const auto dark = self ? self->updates_.take() : std::nullopt;
    if (dark) g_object_set(gtk_settings_get_default(), DarkVariantSetting, *dark ? TRUE : FALSE, nullptr);
    return G_SOURCE_REMOVE;
  }

  GCancellable* cancellable_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  bool toolkit_dark_;
  DarkVariantUpdates updates_;
};

std::shared_ptr<DesktopAppearance> follow_desktop_appearance() {
  auto appearance = std::make_shared<DesktopAppearance>();
  appearance->start();
  return appearance;
}

}  // namespace kestrova::shell
