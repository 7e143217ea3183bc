#include "shell/side_button.h"

#include <gtest/gtest.h>

namespace kestrova::shell {
namespace {

TEST(SideButton, OnlyPointerButtonsEightAndNine) {
  const struct {
    unsigned button;
    std::optional<SideButton> expected;
  } cases[] = {
      {1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt},           {4, std::nullopt},
      {5, std::nullopt}, {7, std::nullopt}, {8, SideButton::back},       {9, SideButton::forward},
      {10, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(side_button_for_pointer_button(c.button), c.expected) << c.button;
  EXPECT_EQ(dom_button(SideButton::back), 3);
  EXPECT_EQ(dom_button(SideButton::forward), 4);
}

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
  EXPECT_EQ(side_button_event_init(event), expected);
}

TEST(SideButton, ClampedPointerStillAddsToTheScreenPosition) {
  const SideButtonEvent event{.x = -7, .y = 5e9, .view_screen_x = 100, .view_screen_y = 200};
  const auto init = side_button_event_init(event);
  EXPECT_EQ(init["clientX"], 0);
  EXPECT_EQ(init["clientY"], 4294967295u);
  EXPECT_EQ(init["screenX"], 100);
  EXPECT_EQ(init["screenY"], 4294967495LL);
  const SideButtonEvent alt_meta{.modifiers = {.alt = true, .meta = true}};
  EXPECT_EQ(side_button_event_init(alt_meta)["altKey"], true);
  EXPECT_EQ(side_button_event_init(alt_meta)["metaKey"], true);
  EXPECT_EQ(side_button_event_init(alt_meta)["ctrlKey"], false);
}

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
    EXPECT_NE(script.find("document.elementFromPoint(30, 41) || document.documentElement"), std::string::npos)
        << script;
    EXPECT_NE(script.find(std::string("new MouseEvent(") + c.type + ", Object.assign({view: window}, " + init + "))"),
              std::string::npos)
        << script;
    EXPECT_EQ(script.find("history") != std::string::npos, c.history != nullptr) << script;
    if (c.history) {
      EXPECT_NE(script.find(c.history), std::string::npos) << script;
    } else {
      EXPECT_NE(script.find("target.dispatchEvent(event);"), std::string::npos) << script;
    }
  }
}

TEST(ClickCounter, CountsPressesOfOneMultipleClick) {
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
  ClickCounter counter;
  for (const auto& p : presses) EXPECT_EQ(counter.count(p.press, rules), p.expected) << p.what;
}

}  // namespace
}  // namespace kestrova::shell
