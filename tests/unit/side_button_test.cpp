/*
 * Follows a mouse button from the platform's report to the script a web page runs for it. The
 * small conversions come first: button numbering, held mask, coordinates, event init and script
 * text. ClickCounter and PointerButtons follow; both remember earlier reports, so their tables are
 * sequences whose expected values depend on the rows before. PointerButtons joins the parts: it
 * decides whether a report is claimed, whether the window is to be activated, and which script, if
 * any, goes to the page.
 */
#include "shell/web_view/side_button.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::shell {
namespace {

// The same number means different things on the two platforms: 3 is back for AppKit but no side
// button for X11, where back is 8. The neighbours 2, 5, 7 and 10 pin both ends of each pair.
TEST(SideButton, BackAndForwardByEachPlatformsNumbering) {
  const struct {
    unsigned button;
    std::optional<SideButton> x11;     // GDK's numbers
    std::optional<SideButton> appkit;  // NSEvent's buttonNumber
  } cases[] = {
      {0, std::nullopt, std::nullopt},
      {1, std::nullopt, std::nullopt},
      {2, std::nullopt, std::nullopt},
      {3, std::nullopt, SideButton::back},
      {4, std::nullopt, SideButton::forward},
      {5, std::nullopt, std::nullopt},
      {7, std::nullopt, std::nullopt},
      {8, SideButton::back, std::nullopt},
      {9, SideButton::forward, std::nullopt},
      {10, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(side_button_for_pointer_button(c.button, ButtonNumbering::x11), c.x11) << c.button;
    EXPECT_EQ(side_button_for_pointer_button(c.button, ButtonNumbering::appkit), c.appkit) << c.button;
  }
  // This holds only in a build whose own numbering is X11's. The DOM numbers below are a third
  // numbering, which happens to agree with AppKit's 3 and 4 and not with X11's 8 and 9.
  EXPECT_EQ(PlatformButtonNumbering, ButtonNumbering::x11);
  EXPECT_EQ(dom_button(SideButton::back), 3);
  EXPECT_EQ(dom_button(SideButton::forward), 4);
}

// Each held button adds one bit: primary 1, secondary 2, auxiliary 4, back 8, forward 16. Primary
// with back is 1 + 8 = 9, and all five make 31. Secondary comes before auxiliary here, the reverse
// of the DOM's single button numbers, where auxiliary is 1 and secondary 2.
TEST(SideButton, HeldButtonsMakeTheDomMask) {
  const struct {
    HeldButtons held;
    int expected;
  } cases[] = {
      {{}, 0},
      {{.primary = true}, 1},
      {{.secondary = true}, 2},
      {{.auxiliary = true}, 4},
      {{.back = true}, 8},
      {{.forward = true}, 16},
      {{.primary = true, .back = true}, 9},
      {{.primary = true, .secondary = true, .auxiliary = true, .back = true, .forward = true}, 31},
  };
  for (const auto& c : cases) EXPECT_EQ(dom_buttons(c.held), c.expected) << c.expected;
}

// The result has to stay within 0 to 4294967295, with the fraction dropped rather than rounded:
// 12.9 gives 12. The limits must be applied before the conversion, because converting a double
// outside the range of the integer type is undefined in C++. NaN compares false with everything,
// so it needs an answer of its own, which is 0.
TEST(SideButton, PointerCoordinatesAreClampedAndTruncated) {
  const struct {
    double value;
    std::uint32_t expected;
  } cases[] = {
      {0, 0},
      {12.9, 12},
      {12.1, 12},
      {-0.5, 0},
      {-3000, 0},
      {4294967294.5, 4294967294u},
      {4294967295.0, 4294967295u},
      {1e12, 4294967295u},
      {std::numeric_limits<double>::infinity(), 4294967295u},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(pointer_coordinate(c.value), c.expected) << c.value;
}

TEST(SideButton, EventInitCarriesEveryField) {
  // The fields have distinct values so that a mix-up shows. The screen position is the view's
  // corner plus the pointer: 320 + 120 = 440 and -40 + 48 = 8. Primary and forward held give 1 +
  // 16 = 17.
  const SideButtonEvent event{.phase = ButtonPhase::down,
                              .button = SideButton::forward,
                              .held = {.primary = true, .forward = true},
                              .x = 120.75,
                              .y = 48.2,
                              .view_screen_x = 320,
                              .view_screen_y = -40,
                              .click_count = 2,
                              .modifiers = {.ctrl = true, .alt = false, .shift = true, .meta = false}};
  const nlohmann::json expected = {
      {"button", 4},      {"buttons", 17},      {"x", 120},          {"y", 48},           {"clientX", 120},
      {"clientY", 48},    {"pageX", 120},       {"pageY", 48},       {"layerX", 120},     {"layerY", 48},
      {"screenX", 440},   {"screenY", 8},       {"detail", 2},       {"bubbles", true},   {"cancelable", true},
      {"composed", true}, {"ctrlKey", true},    {"altKey", false},   {"shiftKey", true},  {"metaKey", false},
  };
  // The whole object is compared, so a missing key fails and so does an extra one. A field added
  // to the init has to be added to the expected object too.
  EXPECT_EQ(side_button_event_init(event), expected);
}

TEST(SideButton, ClampedPointerStillAddsToTheScreenPosition) {
  // The clamped pointer is what gets added: -7 becomes 0, so screenX is 100 and not 93. On y, 5e9
  // becomes 4294967295, and adding 200 gives 4294967495, which no longer fits in 32 bits; the sum
  // has to be made in a wider type or it would wrap to 199.
  const SideButtonEvent event{.x = -7, .y = 5e9, .view_screen_x = 100, .view_screen_y = 200};
  const auto init = side_button_event_init(event);
  EXPECT_EQ(init["clientX"], 0);
  EXPECT_EQ(init["clientY"], 4294967295u);
  EXPECT_EQ(init["screenX"], 100);
  EXPECT_EQ(init["screenY"], 4294967495LL);
  // Sets the two modifiers that the previous test leaves false, so between them the tests catch a
  // modifier that is stuck or wired to the wrong key.
  const SideButtonEvent alt_meta{.modifiers = {.alt = true, .meta = true}};
  EXPECT_EQ(side_button_event_init(alt_meta)["altKey"], true);
  EXPECT_EQ(side_button_event_init(alt_meta)["metaKey"], true);
  EXPECT_EQ(side_button_event_init(alt_meta)["ctrlKey"], false);
}

// The page sees the event before the history moves. dispatchEvent returns false when a listener
// cancelled the event, so a page that calls preventDefault on mouseup keeps its place. Mousedown
// is dispatched as well, but its result changes nothing.
TEST(SideButton, ScriptDispatchesAtThePointerAndMovesOnlyOnUp) {
  const struct {
    ButtonPhase phase;
    SideButton button;
    const char* type;
    const char* history;  // nullptr: the script does not touch the history
  } cases[] = {
      {ButtonPhase::down, SideButton::back, "\"mousedown\"", nullptr},
      {ButtonPhase::down, SideButton::forward, "\"mousedown\"", nullptr},
      {ButtonPhase::up, SideButton::back, "\"mouseup\"", "if (target.dispatchEvent(event)) window.history.back();"},
      {ButtonPhase::up, SideButton::forward, "\"mouseup\"",
       "if (target.dispatchEvent(event)) window.history.forward();"},
  };
  for (const auto& c : cases) {
    const SideButtonEvent event{.phase = c.phase, .button = c.button, .x = 30.6, .y = 41};
    const std::string script = side_button_script(event);
    const std::string init = side_button_event_init(event).dump();
    // 30.6 is cut to 30, the same value the init carries as clientX, so the element looked up and
    // the event agree on the point. elementFromPoint gives null where there is no element, and the
    // document's root then takes the event.
    EXPECT_NE(script.find("document.elementFromPoint(30, 41) || document.documentElement"), std::string::npos)
        << script;
    EXPECT_NE(script.find(std::string("new MouseEvent(") + c.type + ", Object.assign({view: window}, " + init + "))"),
              std::string::npos)
        << script;
    // The word must be absent from the whole script on a press, not just from the expected
    // statement, so a move made in some other form is noticed too.
    EXPECT_EQ(script.find("history") != std::string::npos, c.history != nullptr) << script;
    if (c.history) {
      EXPECT_NE(script.find(c.history), std::string::npos) << script;
    } else {
      // The closing semicolon matters: in the release script the call sits inside an if and is
      // followed by a bracket, so this text matches only a dispatch whose result is ignored.
      EXPECT_NE(script.find("target.dispatchEvent(event);"), std::string::npos) << script;
    }
  }
}

TEST(ClickCounter, CountsPressesOfOneMultipleClick) {
  // The time is taken from the press before, not from the first: the third press is 650 ms after
  // the first but 350 after the second, and still counts. A gap of exactly 400 starts again at 1,
  // while 399 (2400 to 2799) goes on. A move of 6 on either axis starts again, as x from 15 to 21
  // does.
  const ClickCounter::Rules rules{.interval_ms = 400, .distance = 5};
  const struct {
    const char* what;
    ClickCounter::Press press;
    int expected;
  } presses[] = {
      {"first", {8, 1000, 10, 10}, 1},
      {"second, soon and near", {8, 1300, 14, 6}, 2},
      {"third", {8, 1650, 15, 5}, 3},
      {"fourth: counts go on", {8, 2000, 15, 5}, 4},
      {"too late", {8, 2400, 15, 5}, 1},
      {"just in time", {8, 2799, 15, 5}, 2},
      {"too far on x", {8, 2900, 21, 5}, 1},
      {"too far on y", {8, 3000, 21, 11}, 1},
      {"other button", {9, 3100, 21, 11}, 1},
      {"same again", {9, 3200, 21, 11}, 2},
      {"time wraps", {9, 4294967200u, 21, 11}, 1},
      {"after the wrap", {9, 100, 21, 11}, 2},
  };
  // One counter takes the rows in order, so adding or moving a row changes what later ones expect.
  // In the last, the 32-bit clock has wrapped: from 4294967200 to 100 is 96 + 100 = 196 ms when
  // subtracted as unsigned, so the press counts as the second.
  ClickCounter counter;
  for (const auto& p : presses) EXPECT_EQ(counter.count(p.press, rules), p.expected) << p.what;
}

// A report at 600 x 400 on the screen over a web view whose corner is at
// 100 x 50, so the pointer is at 500 x 350 in it.
PointerButtonReport report(PointerButtonReport::Kind kind, unsigned button, std::uint32_t time = 1000,
                           bool window_active = true) {
  // The held mask names primary alone, even when the report is a press of 8 or 9. The expected
  // events include the side buttons, so PointerButtons has to keep track of those itself. No click
  // count is set, which leaves the counting to PointerButtons as well.
  return {.kind = kind,
          .button = button,
          .time_ms = time,
          .window_active = window_active,
          .screen_x = 600,
          .screen_y = 400,
          .view_on_screen = [] { return Point{100, 50}; },
          .held = {.primary = true},
          .modifiers = {.shift = true}};
}

constexpr auto Press = PointerButtonReport::Kind::press;
constexpr auto Repeated = PointerButtonReport::Kind::repeated_press;
constexpr auto Release = PointerButtonReport::Kind::release;

// The DOM event a side button's script dispatches, as in the script.
std::string event_of(ButtonPhase phase, SideButton button, HeldButtons held, int clicks) {
  // Position and modifiers have to match what report() leads to, since the dumped text is looked
  // for verbatim in the script. The init comes from the function under test above, so these cases
  // check what PointerButtons passes to it, not the JSON itself.
  return side_button_event_init({.phase = phase,
                                 .button = button,
                                 .held = held,
                                 .x = 500,
                                 .y = 350,
                                 .view_screen_x = 100,
                                 .view_screen_y = 50,
                                 .click_count = clicks,
                                 .modifiers = {.shift = true}})
      .dump();
}

TEST(PointerButtons, SideButtonsBecomePageEventsAndTheFirstClickOnlyActivates) {
  struct Step {
    PointerButtonReport report;
    // True keeps the report from the engine; false lets the engine have it.
    bool claimed;
    // True just for a press that arrives while the window is inactive.
    bool activate;
    std::optional<std::string> event;  // the script's event init, when there is a script
  };
  // The masks as they stand after the report: a press already includes its own button, and a
  // release no longer does. So back goes down with primary_back and comes up with primary, or with
  // primary_forward when forward is still held.
  const HeldButtons primary_back{.primary = true, .back = true};
  const HeldButtons primary_both{.primary = true, .back = true, .forward = true};
  const HeldButtons primary{.primary = true};
  const HeldButtons primary_forward{.primary = true, .forward = true};
  // In the double click the presses are 200 ms apart, so the second counts 2, and its release
  // repeats that 2. In the inactive cases the later reports say the window is active, yet the
  // repeat and the release of the first press are still claimed: the button has to be remembered
  // until it is let go, or the page would get a release without a press. In the last case the next
  // press has the same time and place but counts 1, so the activating press was not counted.
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"other buttons go to the engine",
       {{report(Press, 1), false, false, std::nullopt},
        {report(Repeated, 1), false, false, std::nullopt},
        {report(Release, 1), false, false, std::nullopt},
        {report(Press, 3), false, false, std::nullopt}}},
      {"back down and up: the held mask follows, the count comes from the press",
       {{report(Press, 8), true, false, event_of(ButtonPhase::down, SideButton::back, primary_back, 1)},
        {report(Release, 8), true, false, event_of(ButtonPhase::up, SideButton::back, primary, 1)}}},
      {"a double click counts, and the platform's repeated report is kept from everyone",
       {{report(Press, 9, 1000), true, false, event_of(ButtonPhase::down, SideButton::forward, primary_forward, 1)},
        {report(Release, 9, 1050), true, false, event_of(ButtonPhase::up, SideButton::forward, primary, 1)},
        {report(Press, 9, 1200), true, false, event_of(ButtonPhase::down, SideButton::forward, primary_forward, 2)},
        {report(Repeated, 9, 1200), true, false, std::nullopt},
        {report(Release, 9, 1250), true, false, event_of(ButtonPhase::up, SideButton::forward, primary, 2)}}},
      {"both side buttons held",
       {{report(Press, 8), true, false, event_of(ButtonPhase::down, SideButton::back, primary_back, 1)},
        {report(Press, 9), true, false, event_of(ButtonPhase::down, SideButton::forward, primary_both, 1)},
        {report(Release, 8), true, false, event_of(ButtonPhase::up, SideButton::back, primary_forward, 1)}}},
      {"a press on an inactive window only activates it, and its release and repeats stay away",
       {{report(Press, 1, 1000, false), true, true, std::nullopt},
        {report(Repeated, 1), true, false, std::nullopt},
        {report(Release, 1), true, false, std::nullopt},
        {report(Press, 1), false, false, std::nullopt},
        {report(Release, 1), false, false, std::nullopt}}},
      {"a side button on an inactive window only activates it too",
       {{report(Press, 8, 1000, false), true, true, std::nullopt},
        {report(Release, 8), true, false, std::nullopt},
        {report(Press, 8), true, false, event_of(ButtonPhase::down, SideButton::back, primary_back, 1)}}},
  };
  for (const auto& c : cases) {
    // A new object for each case, so that held buttons, counts and an unfinished activation do not
    // reach the next one. Within a case the steps share it and must stay in order.
    PointerButtons buttons(ButtonNumbering::x11);
    int index = 0;
    for (const auto& step : c.steps) {
      const auto answer = buttons.report(step.report);
      EXPECT_EQ(answer.claimed, step.claimed) << c.what << ", step " << index;
      EXPECT_EQ(answer.activate_window, step.activate) << c.what << ", step " << index;
      EXPECT_EQ(answer.script.has_value(), step.event.has_value()) << c.what << ", step " << index;
      // Both are checked before they are dereferenced, because the expectation above reports a
      // mismatch without ending the test.
      if (answer.script && step.event) {
        EXPECT_NE(answer.script->find(*step.event), std::string::npos) << c.what << ", step " << index;
      }
      ++index;
    }
  }
}

TEST(PointerButtons, TakeThePlatformsClickCountAndNumbering) {
  PointerButtons buttons(ButtonNumbering::appkit);
  auto down = report(Press, 3);
  // A count of 3 on the very first press can't come from counting, so finding it in the event
  // shows that the platform's own count is used when the report has one.
  down.click_count = 3;
  auto up = report(Release, 3);
  up.click_count = 3;
  const HeldButtons held_back{.primary = true, .back = true};
  const HeldButtons released{.primary = true};
  const auto pressed = buttons.report(down);
  // Stops here when there is no script, as the next line dereferences it.
  ASSERT_TRUE(pressed.script);
  EXPECT_NE(pressed.script->find(event_of(ButtonPhase::down, SideButton::back, held_back, 3)), std::string::npos);
  const auto let_go = buttons.report(up);
  ASSERT_TRUE(let_go.script);
  EXPECT_NE(let_go.script->find(event_of(ButtonPhase::up, SideButton::back, released, 3)), std::string::npos);
  // 8 is back in the X11 cases above, so this shows that the numbering given to the constructor
  // decides, not the build's own.
  EXPECT_FALSE(buttons.report(report(Press, 8)).claimed) << "8 is no side button in AppKit's numbering";
}

}  // namespace
}  // namespace kestrova::shell
