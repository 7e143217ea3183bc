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

}  // namespace kestrova::shell
