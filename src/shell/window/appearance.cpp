/*
 * Maps the desktop's published preference to a dark or light choice, and folds a burst of changes
 * into one: offer records the latest value, and take hands it out.
 */
#include "shell/window/appearance.h"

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

bool DarkVariantUpdates::offer(bool dark) {
  latest_ = dark;
  // With false in effect, offering true and then false schedules once, and take then returns
  // nothing.
  if (scheduled_ || dark == applied_) return false;
  scheduled_ = true;
  return true;
}

std::optional<bool> DarkVariantUpdates::take() {
  scheduled_ = false;
  if (latest_ == applied_) return std::nullopt;
  applied_ = latest_;
  return applied_;
}

}  // namespace kestrova::shell
