/*
 * Gives the page mouse events for the back and forward buttons and decides which button reports
 * the engine does not get. PointerButtons::report() first deals with clicks that activate the
 * window, then lets ordinary buttons through and sends side buttons on to side_button(). That
 * updates the held buttons and the click count, converts screen to view coordinates and has
 * side_button_script() write the JavaScript that dispatches the event.
 */
#include "shell/web_view/side_button.h"

#include <cmath>
#include <limits>

namespace kestrova::shell {

std::optional<SideButton> side_button_for_pointer_button(unsigned button, ButtonNumbering numbering) {
  // Forward is the number after back in both schemes, so 9 is forward for X11, while 3 is a side
  // button for AppKit alone.
  const unsigned back = numbering == ButtonNumbering::x11 ? 8 : 3;
  if (button == back) return SideButton::back;
  if (button == back + 1) return SideButton::forward;
  return std::nullopt;
}

int dom_button(SideButton button) { return button == SideButton::back ? 3 : 4; }

// The mask bits are not the dom_button() numbers: back is button 3 but bit 8, so primary and back
// held together give 9.
int dom_buttons(const HeldButtons& held) {
  return (held.primary ? 1 : 0) | (held.secondary ? 2 : 0) | (held.auxiliary ? 4 : 0) | (held.back ? 8 : 0) |
         (held.forward ? 16 : 0);
}

std::uint32_t pointer_coordinate(double value) {
  constexpr double Highest = std::numeric_limits<std::uint32_t>::max();
  // The negated test also catches not-a-number, for which each comparison is false; the cast below
  // would be undefined for it.
  if (!(value > 0)) return 0;  // also not-a-number
  if (value >= Highest) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

nlohmann::json side_button_event_init(const SideButtonEvent& event) {
  const std::uint32_t x = pointer_coordinate(event.x);
  const std::uint32_t y = pointer_coordinate(event.y);
  // The screen position is a 64-bit sum, so a view on a monitor to the left works: a corner at
  // -1920 and x 100 give -1820.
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

// The function wrapper allows the early return and keeps the constants out of the page's global
// scope. `view` is added in the script because JSON cannot hold the window object.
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
    // dispatchEvent() returns false when a listener cancelled the event, which works because the
    // event is made cancelable. Cancelling the mousedown does not stop the history move.
    script += std::string("if (target.dispatchEvent(event)) window.history.") +
              (event.button == SideButton::back ? "back" : "forward") + "();\n";
  }
  script += "})();";
  return script;
}

int ClickCounter::count(const Press& press, const Rules& rules) {
  // Time is measured from the previous press, not the first: presses at 0, 300 and 600 ms with a
  // 400 ms interval count 1, 2, 3. The unsigned difference stays right when the 32-bit clock
  // wraps.
  const bool continues = last_ && last_->button == press.button &&
                         press.time_ms - last_->time_ms < rules.interval_ms &&
                         std::abs(press.x - last_->x) <= rules.distance && std::abs(press.y - last_->y) <= rules.distance;
  count_ = continues ? count_ + 1 : 1;
  last_ = press;
  return count_;
}

PointerButtonAnswer PointerButtons::report(const PointerButtonReport& report) {
  using Kind = PointerButtonReport::Kind;
  if (report.kind == Kind::press && !report.window_active) {
    activation_button_ = report.button;
    return {.claimed = true, .activate_window = true};
  }
  // Must come before the side button check, so that the rest of an activating click stays hidden
  // whichever button made it. The release ends this state.
  if (activation_button_ == report.button) {
    if (report.kind == Kind::release) activation_button_.reset();
    return {.claimed = true};
  }
  const auto side = side_button_for_pointer_button(report.button, numbering_);
  if (!side) return {};
  switch (report.kind) {
    case Kind::press: return side_button(report, *side, ButtonPhase::down);
    // Claimed without a script, as the plain press before it has already given the page its
    // mousedown.
    case Kind::repeated_press: return {.claimed = true};
    case Kind::release: return side_button(report, *side, ButtonPhase::up);
  }
  return {};
}

PointerButtonAnswer PointerButtons::side_button(const PointerButtonReport& report, SideButton button,
                                                ButtonPhase phase) {
  // The held state changes before the event is built, so a down includes its own button and an up
  // no longer does.
  const bool down = phase == ButtonPhase::down;
  (button == SideButton::back ? side_held_.back : side_held_.forward) = down;
  // A release without a platform count reuses the count of the last side press, so mouseup carries
  // the same detail as its mousedown.
  if (report.click_count) {
    click_count_ = *report.click_count;
  } else if (down) {
    click_count_ = clicks_.count({report.button, report.time_ms, report.screen_x, report.screen_y}, report.click_rules);
  }
  HeldButtons held = report.held;
  held.back = side_held_.back;
  held.forward = side_held_.forward;
  const Point view = report.view_on_screen ? report.view_on_screen() : Point{};
  const SideButtonEvent event{.phase = phase,
                              .button = button,
                              .held = held,
                              .x = report.screen_x - view.x,
                              .y = report.screen_y - view.y,
                              .view_screen_x = view.x,
                              .view_screen_y = view.y,
                              .click_count = click_count_,
                              .modifiers = report.modifiers};
  return {.claimed = true, .script = side_button_script(event)};
}

}  // namespace kestrova::shell
