// The mouse's back and forward side buttons over a web view: the page sees a
// DOM mousedown and mouseup made by the host, and an uncancelled mouseup
// moves through the page's history. And the first click on a window that is
// not active, which only activates it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/platform.h"

namespace kestrova::shell {

enum class SideButton { back, forward };

// How a platform numbers pointer buttons: X11 (and GDK) number back and
// forward 8 and 9, AppKit's buttonNumber 3 and 4.
enum class ButtonNumbering { x11, appkit };
#ifdef __APPLE__
inline constexpr ButtonNumbering PlatformButtonNumbering = ButtonNumbering::appkit;
#else
inline constexpr ButtonNumbering PlatformButtonNumbering = ButtonNumbering::x11;
#endif

// The side button that `button` is in `numbering`; nothing for the others,
// which go to the engine as usual.
std::optional<SideButton> side_button_for_pointer_button(unsigned button,
                                                         ButtonNumbering numbering = PlatformButtonNumbering);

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

// A press or release of a pointer button over a web view, as its platform
// reports it.
struct PointerButtonReport {
  enum class Kind {
    press,
    // A double or triple press that the platform reports after the plain
    // press it follows (GDK does), which was counted then.
    repeated_press,
    release,
  };
  Kind kind = Kind::press;
  unsigned button = 0;  // in the platform's numbering
  std::uint32_t time_ms = 0;
  // Presses: whether the window was the active one already.
  bool window_active = true;
  double screen_x = 0;  // the pointer on the screen
  double screen_y = 0;
  // Where the web view's top-left corner is on the screen; asked only when
  // a side button makes a DOM event, as finding it may cost a round trip to
  // the display server.
  std::function<Point()> view_on_screen;
  // The primary, secondary and auxiliary buttons held before this event;
  // the shell keeps track of back and forward itself.
  HeldButtons held;
  Modifiers modifiers;
  // The platform's count of a multiple click where it keeps one (AppKit's
  // clickCount); otherwise presses are counted by `click_rules`.
  std::optional<int> click_count;
  ClickCounter::Rules click_rules;
};

struct PointerButtonAnswer {
  bool claimed = false;          // kept from the engine
  bool activate_window = false;  // the press only activates the window
  std::optional<std::string> script;  // to run in the page
  friend bool operator==(const PointerButtonAnswer&, const PointerButtonAnswer&) = default;
};

// One web view's pointer buttons. A press on a window that is not active
// only activates it, and that button's release (and the platform's repeated
// reports of its press) are kept from the page too. Side buttons never reach
// the engine: each press and release is made a DOM event for the page, which
// counts multiple clicks and tells which side buttons are held.
class PointerButtons {
 public:
  explicit PointerButtons(ButtonNumbering numbering = PlatformButtonNumbering) : numbering_(numbering) {}

  PointerButtonAnswer report(const PointerButtonReport& report);

 private:
  PointerButtonAnswer side_button(const PointerButtonReport& report, SideButton button, ButtonPhase phase);

  ButtonNumbering numbering_;
  std::optional<unsigned> activation_button_;
  ClickCounter clicks_;
  HeldButtons side_held_;
  int click_count_ = 1;
};

}  // namespace kestrova::shell
