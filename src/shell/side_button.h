// The mouse's back and forward side buttons over a web view: the page sees a
// DOM mousedown and mouseup made by the host, and an uncancelled mouseup
// moves through the page's history.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kestrova::shell {

enum class SideButton { back, forward };

// Linux pointer buttons 8 (back) and 9 (forward); nothing for the others,
// which go to the engine as usual.
std::optional<SideButton> side_button_for_pointer_button(unsigned button);

// The DOM `button` number: 3 for back, 4 for forward.
int dom_button(SideButton button);

// The buttons held at the time of an event, as the DOM `buttons` mask
// (primary 1, secondary 2, auxiliary 4, back 8, forward 16).
struct HeldButtons {
  bool primary = false;
  bool secondary = false;
  bool auxiliary = false;
  bool back = false;
  bool forward = false;
};
int dom_buttons(const HeldButtons& held);

// A pointer coordinate in the web view as the page is told it: clamped to
// 0..4294967295 and truncated to a whole number; not-a-number gives 0.
std::uint32_t pointer_coordinate(double value);

struct Modifiers {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool meta = false;
};

enum class ButtonPhase { down, up };

struct SideButtonEvent {
  ButtonPhase phase = ButtonPhase::down;
  SideButton button = SideButton::back;
  HeldButtons held;      // after this event: a down holds its button, an up has let go
  double x = 0;          // pointer in the web view, origin top left
  double y = 0;
  std::int64_t view_screen_x = 0;  // the web view's top-left corner on the screen
  std::int64_t view_screen_y = 0;
  int click_count = 1;
  Modifiers modifiers;
};

// The MouseEventInit fields of the event (all but `view`).
nlohmann::json side_button_event_init(const SideButtonEvent& event);

// A script for the page: dispatches the event on the element at the pointer
// (the document element when there is none) and, for an up the page did not
// cancel, goes back or forward in the history.
std::string side_button_script(const SideButtonEvent& event);

// Counts the presses of a multiple click (double, triple, ...): a press
// continues the click when it is of the same button, comes within
// `interval_ms` of the previous press and lies within `distance` of it on
// both axes.
class ClickCounter {
 public:
  struct Press {
    unsigned button = 0;
    std::uint32_t time_ms = 0;
    double x = 0;
    double y = 0;
  };
  struct Rules {
    std::uint32_t interval_ms = 400;
    double distance = 5;
  };

  // The click count of `press`, 1 for a press that starts a new click.
  int count(const Press& press, const Rules& rules);

 private:
  std::optional<Press> last_;
  int count_ = 0;
};

}  // namespace kestrova::shell
