// A stand-in for the desktop's settings portal: owns the portal's bus name
// on the session bus, on a connection of its own, and serves the appearance
// setting "color-scheme" with the value the test gives.
#pragma once

#include <gio/gio.h>

#include <cstdint>

namespace kestrova::testing {

class SettingsPortal {
 public:
  // Version 2 portals answer ReadOne; version 1 only Read, which wraps the
  // value in one more variant.
  SettingsPortal(std::uint32_t color_scheme, std::uint32_t version);
  ~SettingsPortal();
  SettingsPortal(const SettingsPortal&) = delete;
  SettingsPortal& operator=(const SettingsPortal&) = delete;

  // Whether the portal's name is this one's.
  bool owns_name() const { return owns_name_; }
  // Sets the value and tells the bus with SettingChanged.
  void set_color_scheme(std::uint32_t value);
  // Sends `count` SettingChanged signals with the value it holds, each
  // followed by one of the wrong signature, as a hostile bus peer might.
  void flood(int count);

 private:
  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  std::uint32_t color_scheme_;
  std::uint32_t version_;
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  bool owns_name_ = false;
};

}  // namespace kestrova::testing
