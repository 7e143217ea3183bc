// Keyboard input made in this process, for sessions with no way to inject
// input from outside (a headless Wayland compositor has no input devices):
// GDK events put on GDK's queue as the display server's would be, so GTK,
// the app's key handling and the engine take them as they take real ones.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace kestrova::testing {

// Tells `window` it has the keyboard focus, as the display server does when
// the window is activated.
void give_keyboard_focus(GtkWindow* window);

// Presses and releases the key combination `accelerator` in GTK's notation
// ("<Control>z", "<Control><Shift>z", "F11", "a") on `window`; it is handled
// as the main loop runs. False when GTK does not know the key.
bool send_keys(GtkWindow* window, std::string_view accelerator);

// Types `text` (letters, digits and spaces) into `window` key by key.
bool type_text(GtkWindow* window, std::string_view text);

}  // namespace kestrova::testing
