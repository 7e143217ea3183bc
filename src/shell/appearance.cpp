/*
 * Turns the number the desktop publishes into a three-way preference, and that preference into a
 * yes or no, with `otherwise` deciding only when the desktop is neutral.
 */
#include "shell/appearance.h"

namespace kestrova::shell {

ColorScheme color_scheme_from(std::optional<std::uint32_t> value) {
  switch (value.value_or(0)) {
    case 1: return ColorScheme::prefer_dark;
    case 2: return ColorScheme::prefer_light;
    default: return ColorScheme::no_preference;
  }
}

bool prefers_dark(ColorScheme scheme, bool otherwise) {
  switch (scheme) {
    case ColorScheme::prefer_dark: return true;
    case ColorScheme::prefer_light: return false;
    case ColorScheme::no_preference: break;
  }
  return otherwise;
}

}  // namespace kestrova::shell
