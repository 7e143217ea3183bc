/*
 * Tests file drops in layers: positions and the JSON form of events, then FileDropSession, then
 * FileDropRelay on top of it. The session is a state machine that answers each input with a Step,
 * holding events for the page and requests to the platform to fetch the paths, finish the drop or
 * settle a leave later. Tables script whole drags as inputs paired with expected answers, and feed
 * turns an input into the matching session call. The relay test follows one drag through to the
 * emitted names and payloads.
 */
#include "shell/web_view/file_drop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace kestrova::shell {
namespace {

using Kind = FileDropKind;
using Step = FileDropSession::Step;

// Truncation differs from rounding down for negatives: -10.9 gives -10, not -11. Values outside
// the range are held at its ends, so 2147483648.0 gives 2147483647, and NaN gives 0. Converting
// such doubles directly would be undefined behaviour.
TEST(DropPosition, TruncatesTowardZeroAndLimitsToInt32) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    std::int32_t expected;
  } cases[] = {
      {0, 0},
      {10.9, 10},
      {-10.9, -10},
      {-0.5, 0},
      {2147483646.9, 2147483646},
      {2147483647.0, 2147483647},
      {2147483648.0, 2147483647},
      {1e15, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {-2147483648.9, -2147483647 - 1},
      {-1e15, -2147483647 - 1},
      {Infinity, 2147483647},
      {-Infinity, -2147483647 - 1},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    // Each value is tried on both axes, with 0 on the other, so a limit applied to just one of
    // them is noticed.
    EXPECT_EQ(drop_position(c.value, 0).x, c.expected) << c.value;
    EXPECT_EQ(drop_position(0, c.value).y, c.expected) << c.value;
  }
}

// An enter carries its paths even when there are none, as an empty array, so the page can rely on
// the key. An over has a position alone, and a leave is an empty object rather than null.
TEST(FileDropEvent, NamesAndPayloads) {
  const std::vector<std::string> paths{"/home/a/report.pdf", "/tmp/x y.png"};
  const struct {
    FileDropEvent event;
    std::string_view name;
    nlohmann::json payload;
  } cases[] = {
      {{Kind::enter, paths, Point{3, -4}},
       "file-drop:enter",
       {{"paths", paths}, {"position", {{"x", 3}, {"y", -4}}}}},
      {{Kind::enter, {}, Point{0, 0}},
       "file-drop:enter",
       {{"paths", nlohmann::json::array()}, {"position", {{"x", 0}, {"y", 0}}}}},
      {{Kind::over, {}, Point{7, 8}}, "file-drop:over", {{"position", {{"x", 7}, {"y", 8}}}}},
      {{Kind::drop, paths, Point{9, 10}},
       "file-drop:drop",
       {{"paths", paths}, {"position", {{"x", 9}, {"y", 10}}}}},
      {{Kind::leave, {}, std::nullopt}, "file-drop:leave", nlohmann::json::object()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_drop_event_name(c.event.kind), c.name);
    EXPECT_EQ(file_drop_payload(c.event), c.payload) << c.name;
  }
}

// One input to the session and what it must answer.
struct Input {
  enum class Type { motion, paths, drop, leave, settle } type;
  // Only a leave may name no drag.
  std::optional<FileDropSession::DragId> drag = 1;
  Point position{};
  bool offers_files = false;
  std::vector<std::string> paths{};
};

// The defaults mean that nothing happens, so an empty pair of braces in a step demands no events
// and no requests. A step names just what differs from that.
struct Expected {
  std::vector<FileDropEvent> events;
  bool fetch_paths = false;
  bool finish_drop = false;
  bool settle_leave_later = false;
};

// The drag is dereferenced for motion, paths and drop, so those inputs must name one. A leave
// passes the optional on as it is, and settle ignores it.
Step feed(FileDropSession& session, const Input& input) {
  switch (input.type) {
    case Input::Type::motion: return session.motion(*input.drag, input.position, input.offers_files);
    case Input::Type::paths: return session.paths_received(*input.drag, input.paths);
    case Input::Type::drop: return session.drop(*input.drag, input.position);
    case Input::Type::leave: return session.leave(input.drag);
    case Input::Type::settle: return session.settle_leave();
  }
  return {};
}

// The defaults describe drag 1 carrying files; a case gives the id only where it matters which
// drag is meant.
Input motion(Point at, bool files = true, FileDropSession::DragId drag = 1) {
  return {Input::Type::motion, drag, at, files};
}
Input paths(std::vector<std::string> p, FileDropSession::DragId drag = 1) {
  return {Input::Type::paths, drag, {}, false, std::move(p)};
}
Input drop(Point at, FileDropSession::DragId drag = 1) { return {Input::Type::drop, drag, at}; }
Input leave(std::optional<FileDropSession::DragId> drag = 1) { return {Input::Type::leave, drag}; }
Input settle() { return {Input::Type::settle}; }

FileDropEvent enter_event(std::vector<std::string> p, Point at) { return {Kind::enter, std::move(p), at}; }
FileDropEvent over_event(Point at) { return {Kind::over, {}, at}; }
FileDropEvent drop_event(std::vector<std::string> p, Point at) { return {Kind::drop, std::move(p), at}; }
FileDropEvent leave_event() { return {Kind::leave, {}, std::nullopt}; }

// A platform may report a leave just before a drop, so a leave is held back until settled. If a
// drop comes first, the later settle tells nothing; otherwise it tells the leave. While paths are
// being fetched the enter keeps the first position and only the latest motion is kept: (1,1),
// (2,2), (3,3) become an enter at (1,1) and an over at (3,3). A drop in that time is finished when
// the paths arrive.
TEST(FileDropSession, TurnsPlatformDragsIntoEvents) {
  const std::vector<std::string> files{"/tmp/a.txt"};
  const struct {
    const char* what;
    std::vector<std::pair<Input, Expected>> steps;
  } cases[] = {
      {"files: enter waits for the paths, then over, drop",
       {{motion({5, 6}), {.fetch_paths = true}},
        {paths(files), {.events = {enter_event(files, {5, 6})}}},
        {motion({7, 8}), {.events = {over_event({7, 8})}}},
        {leave(), {.settle_leave_later = true}},
        {drop({9, 10}), {.events = {drop_event(files, {9, 10})}, .finish_drop = true}},
        {settle(), {}}}},
      {"a motion while the paths are on their way follows the enter",
       {{motion({1, 1}), {.fetch_paths = true}},
        {motion({2, 2}), {}},
        {motion({3, 3}), {}},
        {paths(files), {.events = {enter_event(files, {1, 1}), over_event({3, 3})}}}}},
      {"a drop before the paths is finished when they come",
       {{motion({1, 1}), {.fetch_paths = true}},
        {leave(), {.settle_leave_later = true}},
        {drop({4, 4}), {}},
        {settle(), {}},
        {paths(files),
         {.events = {enter_event(files, {1, 1}), drop_event(files, {4, 4})}, .finish_drop = true}}}},
      {"no file list: enter at once with no paths",
       {{motion({5, 6}, false), {.events = {enter_event({}, {5, 6})}}},
        {motion({6, 6}, false), {.events = {over_event({6, 6})}}},
        {drop({6, 7}), {.events = {drop_event({}, {6, 7})}, .finish_drop = true}}}},
      {"leaving: the leave comes when settled",
       {{motion({5, 6}, false), {.events = {enter_event({}, {5, 6})}}},
        {leave(), {.settle_leave_later = true}},
        {settle(), {.events = {leave_event()}}},
        {settle(), {}}}},
      {"coming back before the leave settled: leave, then a new enter",
       {{motion({5, 6}, false), {.events = {enter_event({}, {5, 6})}}},
        {leave(), {.settle_leave_later = true}},
        {motion({1, 2}, false), {.events = {leave_event(), enter_event({}, {1, 2})}}},
        {settle(), {}}}},
      {"leaving before the paths came tells nothing",
       {{motion({5, 6}), {.fetch_paths = true}},
        {leave(), {.settle_leave_later = true}},
        {settle(), {}},
        {paths(files), {}}}},
      {"a second drag after a drop starts afresh",
       {{motion({1, 1}, false, 1), {.events = {enter_event({}, {1, 1})}}},
        {drop({2, 2}, 1), {.events = {drop_event({}, {2, 2})}, .finish_drop = true}},
        {motion({3, 3}, true, 2), {.fetch_paths = true}},
        {paths(files, 2), {.events = {enter_event(files, {3, 3})}}}}},
      {"a drag that replaces another without a leave ends it",
       {{motion({1, 1}, false, 1), {.events = {enter_event({}, {1, 1})}}},
        {motion({2, 2}, false, 2), {.events = {leave_event(), enter_event({}, {2, 2})}}}}},
      {"a leave that names no drag ends the drag in progress",
       {{motion({5, 6}, false, 7), {.events = {enter_event({}, {5, 6})}}},
        {leave(std::nullopt), {.settle_leave_later = true}},
        {settle(), {.events = {leave_event()}}},
        {motion({1, 2}, false, 7), {.events = {enter_event({}, {1, 2})}}}}},
      {"a leave that names no drag, with the paths on their way, tells nothing",
       {{motion({5, 6}, true, 7), {.fetch_paths = true}},
        {leave(std::nullopt), {.settle_leave_later = true}},
        {settle(), {}},
        {paths(files, 7), {}}}},
      {"a leave that names no drag, with none in progress, does nothing",
       {{leave(std::nullopt), {}}, {settle(), {}}}},
      {"reports about another drag are ignored",
       {{motion({1, 1}, true, 1), {.fetch_paths = true}},
        {paths(files, 2), {}},
        {leave(2), {}},
        {paths(files, 1), {.events = {enter_event(files, {1, 1})}}}}},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh session, and its steps share it in order, because an answer depends
    // on the inputs before it.
    FileDropSession session;
    int index = 0;
    for (const auto& [input, expected] : c.steps) {
      const Step step = feed(session, input);
      // The four parts are compared separately, so a failure names the part as well as the case
      // and the step, counted from 0.
      EXPECT_EQ(step.events, expected.events) << c.what << ", step " << index;
      EXPECT_EQ(step.fetch_paths, expected.fetch_paths) << c.what << ", step " << index;
      EXPECT_EQ(step.finish_drop, expected.finish_drop) << c.what << ", step " << index;
      EXPECT_EQ(step.settle_leave_later, expected.settle_leave_later) << c.what << ", step " << index;
      ++index;
    }
  }
}

TEST(FileDropRelay, EmitsTheSessionsEventsByNameAndLeavesThePlatformItsActs) {
  // Declared before the relay, whose callback refers to it and appends in the order of emission.
  std::vector<std::pair<std::string, nlohmann::json>> emitted;
  FileDropRelay relay([&](std::string_view event, const nlohmann::json& payload) {
    emitted.emplace_back(std::string(event), payload);
  });
  // The braces make a JSON array with one string in it, the form that paths have in the payloads.
  const nlohmann::json files = {"/tmp/a.txt"};
  // Positions as the platform has them: truncated toward zero for the page.
  EXPECT_EQ(relay.motion(7, 5.9, -6.5, true), (FileDropActs{.fetch_paths = true}));
  // The motion asked for the paths, and the enter is held back until they arrive in the next call.
  EXPECT_TRUE(emitted.empty());
  // Equal to empty acts although an enter is emitted: events go out through the callback, and the
  // return value holds just what the platform must do.
  EXPECT_EQ(relay.paths_received(7, {"/tmp/a.txt"}), FileDropActs{});
  EXPECT_EQ(relay.leave(7), (FileDropActs{.settle_leave_later = true}));
  EXPECT_EQ(relay.drop(7, 9.99, 10), (FileDropActs{.finish_drop = true}));
  EXPECT_EQ(relay.settle_leave(), FileDropActs{});
  // Two events remain of five calls. The leave was overtaken by the drop and the settle added
  // nothing, while -6.5 became -6 and 9.99 became 9.
  EXPECT_EQ(emitted, (std::vector<std::pair<std::string, nlohmann::json>>{
                         {"file-drop:enter", {{"paths", files}, {"position", {{"x", 5}, {"y", -6}}}}},
                         {"file-drop:drop", {{"paths", files}, {"position", {{"x", 9}, {"y", 10}}}}},
                     }));
}

}  // namespace
}  // namespace kestrova::shell
