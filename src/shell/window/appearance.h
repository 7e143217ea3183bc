// The desktop's light or dark preference, as freedesktop desktops publish it.
#pragma once

#include <cstdint>
#include <optional>

namespace kestrova::shell {

// The appearance setting "color-scheme" of the namespace
// "org.freedesktop.appearance".
enum class ColorScheme { no_preference, prefer_dark, prefer_light };

// The setting's published value: 0 no preference, 1 prefer dark, 2 prefer
// light. A value a later desktop adds, or none of the right type, states no
// preference.
ColorScheme color_scheme_from(std::optional<std::uint32_t> value);

// Whether the application takes the dark variant of its theme: as the
// desktop prefers, else `otherwise` (what the toolkit was set to before).
bool prefers_dark(ColorScheme scheme, bool otherwise);

// Settles when the dark variant is applied, which costs the toolkit a theme
// reload: only for a change of the value in effect, and once for a burst of
// changes, with the latest. A bus peer may send any number of them.
class DarkVariantUpdates {
 public:
  // `applied`: the value in effect now.
  explicit DarkVariantUpdates(bool applied) : applied_(applied) {}

  // The desktop now asks for `dark`. True when an application must be
  // scheduled (after the burst this one belongs to); false when one is
  // already pending, which will apply the latest value, or when nothing
  // changes.
  bool offer(bool dark);
  // The scheduled application runs: the value to apply, or nothing when the
  // burst ended where it began.
  std::optional<bool> take();

 private:
  bool applied_;
  bool latest_ = applied_;
  bool scheduled_ = false;
};

}  // namespace kestrova::shell
