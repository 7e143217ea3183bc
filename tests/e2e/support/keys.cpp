/*
 * Puts synthetic key and focus events into GDK's queue for a window in the test's own process. An
 * accelerator becomes a key value, a hardware keycode and modifiers, sent as a press and a
 * release. Events are only queued here, so the main loop must run before the app sees them, and
 * the window must already be realized.
 */
#include "support/keys.h"

#include <string>

namespace kestrova::testing {
namespace {

GdkDevice* keyboard(GdkDisplay* display) {
  GdkSeat* seat = gdk_display_get_default_seat(display);
  return seat ? gdk_seat_get_keyboard(seat) : nullptr;
}

// Each event a later time than the one before, as a display server stamps
// them: the app tells presses apart by their time.
guint32 next_time() {
  static guint32 last = 0;
  const auto now = static_cast<guint32>(g_get_monotonic_time() / 1000);
  // Two events in the same millisecond, say 5000, get 5000 and 5001.
  last = now > last ? now : last + 1;
  return last;
}

void put_key(GtkWindow* window, GdkEventType type, guint keyval, guint16 keycode, GdkModifierType state) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkEvent* event = gdk_event_new(type);
  // Freeing the event drops a reference to its window, so it needs one of its own.
  event->key.window = GDK_WINDOW(g_object_ref(surface));
  event->key.send_event = FALSE;
  event->key.time = next_time();
  event->key.state = state;
  event->key.keyval = keyval;
  event->key.hardware_keycode = keycode;
  event->key.length = 0;
  // Allocated because gdk_event_free frees it.
  event->key.string = g_strdup("");
  if (GdkDevice* device = keyboard(gdk_window_get_display(surface))) gdk_event_set_device(event, device);
  gdk_display_put_event(gdk_window_get_display(surface), event);
  // GDK queues a copy, so this one is still ours to free.
  gdk_event_free(event);
}

}  // namespace

void give_keyboard_focus(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(surface));
  event->focus_change.send_event = FALSE;
  event->focus_change.in = TRUE;
  if (GdkDevice* device = keyboard(gdk_window_get_display(surface))) gdk_event_set_device(event, device);
  gdk_display_put_event(gdk_window_get_display(surface), event);
  gdk_event_free(event);
}

bool send_keys(GtkWindow* window, std::string_view accelerator) {
  guint keyval = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(std::string(accelerator).c_str(), &keyval, &modifiers);
  if (keyval == 0) return false;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(GTK_WIDGET(window)));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // A key value that the current keyboard layout cannot produce has no keycode, so nothing is
  // sent.
  if (!gdk_keymap_get_entries_for_keyval(keymap, keyval, &keys, &count) || count == 0) return false;
  const auto keycode = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  // An upper-case letter is its key with Shift.
  if (gdk_keyval_is_upper(keyval) && !gdk_keyval_is_lower(keyval)) {
    modifiers = GdkModifierType(modifiers | GDK_SHIFT_MASK);
  }
  put_key(window, GDK_KEY_PRESS, keyval, keycode, modifiers);
  put_key(window, GDK_KEY_RELEASE, keyval, keycode, modifiers);
  return true;
}

bool type_text(GtkWindow* window, std::string_view text) {
  for (const char c : text) {
    // The parser wants key names: a letter or digit is its own name, a space is not.
    const std::string name = c == ' ' ? "space" : std::string(1, c);
    // Characters before the one that fails are already queued.
    if (!send_keys(window, name)) return false;
  }
  return true;
}

}  // namespace kestrova::testing
