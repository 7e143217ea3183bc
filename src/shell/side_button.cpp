/*
 * Turns a side-button press or release over the web view into a script for the page. Button
 * numbers and held buttons are mapped to DOM values and coordinates are clamped;
 * side_button_event_init gathers them into the JSON that side_button_script pastes into its text.
 * ClickCounter stands apart from these and keeps its own state, the previous press and the running
 * count.
 */
#include "shell/side_button.h"

#include <cmath>
#include <limits>

namespace kestrova::shell {

std::optional<SideButton> side_button_for_pointer_button(unsigned button) {
  switch (button) {
    case 8: return SideButton::back;
    case 9: return SideButton::forward;
    default: return std::nullopt;
  }
}

int dom_button(SideButton button) { return button == SideButton::back ? 3 : 4; }

int dom_buttons(const HeldButtons& held) {
  // Each held button is one bit: primary and back together give 1 | 8 = 9.
  return (held.primary ? 1 : 0) | (held.secondary ? 2 : 0) | (held.auxiliary ? 4 : 0) | (held.back ? 8 : 0) |
         (held.forward ? 16 : 0);
}

std::uint32_t pointer_coordinate(double value) {
  constexpr double Highest = std::numeric_limits<std::uint32_t>::max();
  if (!(value > 0)) return 0;  // also not-a-number
  // Must come before the cast: converting a double beyond the target's range is undefined
  // behaviour.
  if (value >= Highest) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

nlohmann::json side_button_event_init(const SideButtonEvent& event) {
  // The screen fields add these to signed 64-bit offsets, so a view left of the origin works:
  // offset -1920 and x 100.7 give screenX -1820.
  const std::uint32_t x = pointer_coordinate(event.x);
  const std::uint32_t y = pointer_coordinate(event.y);
  return {
      {"button", dom_button(event.button)},
      {"buttons", dom_buttons(event.held)},
      {"x", x},
      {"y", y},
      {"clientX", x},
      {"clientY", y},
      {"pageX", x},
      {"pageY", y},
      {"layerX", x},
      {"layerY", y},
      {"screenX", event.view_screen_x + x},
      {"screenY", event.view_screen_y + y},
      {"detail", event.click_count},
      {"bubbles", true},
      {"cancelable", true},
      {"composed", true},
      {"ctrlKey", event.modifiers.ctrl},
      {"altKey", event.modifiers.alt},
      {"shiftKey", event.modifiers.shift},
      {"metaKey", event.modifiers.meta},
  };
}

std::string side_button_script(const SideButtonEvent& event) {
  const nlohmann::json init = side_button_event_init(event);
  const bool down = event.phase == ButtonPhase::down;
  std::string script = "(() => {\n";
  script += "const target = document.elementFromPoint(" + init["clientX"].dump() + ", " + init["clientY"].dump() +
            ") || document.documentElement;\n";
  script += "if (!target) return;\n";
  script += std::string("const event = new MouseEvent(\"") + (down ? "mousedown" : "mouseup") +
            "\", Object.assign({view: window}, " + init.dump() + "));\n";
  if (down) {
    script += "target.dispatchEvent(event);\n";
  } else {
    // dispatchEvent returns false once a listener has called preventDefault, which works only
    // because the event is made cancelable.
    script += std::string("if (target.dispatchEvent(event)) window.history.") +
              (event.button == SideButton::back ? "back" : "forward") + "();\n";
  }
  script += "})();";
  return script;
}

int ClickCounter::count(const Press& press, const Rules& rules) {
  // The unsigned subtraction survives a wrap of the millisecond clock: 4294967290 followed by 10
  // is 16 ms apart. The interval is exclusive, the distance inclusive.
  const bool continues = last_ && last_->button == press.button &&
                         press.time_ms - last_->time_ms < rules.interval_ms &&
                         std::abs(press.x - last_->x) <= rules.distance && std::abs(press.y - last_->y) <= rules.distance;
  count_ = continues ? count_ + 1 : 1;
  // Kept for every press, so the next one is measured from this press and not from the first of
  // the series.
  last_ = press;
  return count_;
}

}  // namespace kestrova::shell
