// Following the desktop's light or dark preference from the settings portal.
#pragma once

#include <memory>

namespace kestrova::shell {

class DesktopAppearance;

// Reads the appearance setting "color-scheme" from the settings portal on
// the session bus, and follows its changes, into GTK's dark-variant setting:
// the menu bar takes the theme's dark variant, pages' prefers-color-scheme
// and the window theme query follow it. Asynchronous, and silent when there
// is no bus or no portal: the app then keeps GTK's own setting. Stops
// following when the result is destroyed. Main thread only.
std::shared_ptr<DesktopAppearance> follow_desktop_appearance();

}  // namespace kestrova::shell
