/*
 * Turns a platform's raw drag reports into an ordered stream of file-drop events. FileDropRelay
 * converts the coordinates, passes each report to its FileDropSession, emits the events of the
 * returned step and hands the remaining duties back to the platform. The session holds the state
 * of one drag at a time and delays the enter, and a drop that follows it, until the file paths
 * have arrived.
 */
#include "shell/web_view/file_drop.h"

#include <cmath>
#include <limits>

namespace kestrova::shell {
namespace {

std::int32_t drop_coordinate(double value) {
  constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
  constexpr double Highest = std::numeric_limits<std::int32_t>::max();
  // Not-a-number fails both range checks below and would reach the cast, which is undefined for
  // values outside the target type. The limits keep the rest in range: -3.7 gives -3 and 3e9 gives
  // 2147483647.
  if (std::isnan(value)) return 0;
  const double whole = std::trunc(value);
  if (whole <= Lowest) return std::numeric_limits<std::int32_t>::min();
  if (whole >= Highest) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(whole);
}

}  // namespace

std::string_view file_drop_event_name(FileDropKind kind) {
  switch (kind) {
    case FileDropKind::enter: return FileDropEnterEvent;
    case FileDropKind::over: return FileDropOverEvent;
    case FileDropKind::drop: return FileDropDropEvent;
    case FileDropKind::leave: return FileDropLeaveEvent;
  }
  return FileDropLeaveEvent;
}

nlohmann::json file_drop_payload(const FileDropEvent& event) {
  nlohmann::json payload = nlohmann::json::object();
  if (event.kind == FileDropKind::enter || event.kind == FileDropKind::drop) payload["paths"] = event.paths;
  if (event.position && event.kind != FileDropKind::leave) {
    payload["position"] = {{"x", event.position->x}, {"y", event.position->y}};
  }
  return payload;
}

Point drop_position(double x, double y) { return {drop_coordinate(x), drop_coordinate(y)}; }

FileDropSession::Step FileDropSession::motion(DragId drag, Point position, bool offers_files) {
  Step step;
  // A leave not yet settled, or a drag that replaced another, ends the old one first.
  if (drag_ && (leave_pending_ || *drag_ != drag)) {
    // While paths are still being fetched the page has heard no enter, so it gets no leave either.
    if (entered_) step.events.push_back({FileDropKind::leave, {}, std::nullopt});
    end_drag();
  }
  if (!drag_) {
    drag_ = drag;
    enter_position_ = position;
    if (offers_files) {
      fetching_ = true;
      step.fetch_paths = true;
    } else {
      entered_ = true;
      step.events.push_back({FileDropKind::enter, {}, position});
    }
  } else if (fetching_) {
    // Just the latest motion is kept; the page gets one over for the whole wait.
    moved_to_ = position;
  } else {
    step.events.push_back({FileDropKind::over, {}, position});
  }
  return step;
}

FileDropSession::Step FileDropSession::paths_received(DragId drag, std::vector<std::string> paths) {
  Step step;
  // Paths that arrive after their drag ended or was replaced, or a second time, change nothing.
  if (!drag_ || *drag_ != drag || !fetching_) return step;
  fetching_ = false;
  entered_ = true;
  paths_ = std::move(paths);
  // Replays what happened during the wait in order. A drag that came in at (10,10), moved to
  // (20,20) and dropped at (30,30) gives enter, over and drop at those three points, and
  // finish_drop is set just then.
  step.events.push_back({FileDropKind::enter, paths_, enter_position_});
  if (moved_to_) step.events.push_back({FileDropKind::over, {}, *moved_to_});
  moved_to_.reset();
  if (drop_position_) {
    step.events.push_back({FileDropKind::drop, paths_, *drop_position_});
    step.finish_drop = true;
    end_drag();
  }
  return step;
}

FileDropSession::Step FileDropSession::drop(DragId drag, Point position) {
  Step step;
  leave_pending_ = false;
  if (drag_ && *drag_ == drag && fetching_) {
    // The drop waits here for paths_received(), and the platform must not finish it yet.
    drop_position_ = position;
    return step;
  }
  // A drop that matches no followed drag still goes out, with an empty path list. The paths are
  // copied into the event before end_drag() clears them.
  step.events.push_back({FileDropKind::drop, drag_ && *drag_ == drag ? paths_ : std::vector<std::string>{}, position});
  step.finish_drop = true;
  end_drag();
  return step;
}

FileDropSession::Step FileDropSession::leave(std::optional<DragId> drag) {
  Step step;
  if (!drag_ || (drag && *drag_ != *drag)) return step;
  leave_pending_ = true;
  step.settle_leave_later = true;
  return step;
}

FileDropSession::Step FileDropSession::settle_leave() {
  Step step;
  if (!leave_pending_) return step;
  // A drop or a new motion in the meantime has cleared leave_pending_, so reaching this point
  // means the drag really left.
  if (entered_) step.events.push_back({FileDropKind::leave, {}, std::nullopt});
  end_drag();
  return step;
}

// Assigning a fresh session resets each field to its initializer, so no state leaks into the next
// drag.
void FileDropSession::end_drag() { *this = FileDropSession{}; }

FileDropActs FileDropRelay::relay(const FileDropSession::Step& step) {
  for (const auto& event : step.events) emit_(file_drop_event_name(event.kind), file_drop_payload(event));
  return {.fetch_paths = step.fetch_paths,
          .finish_drop = step.finish_drop,
          .settle_leave_later = step.settle_leave_later};
}

FileDropActs FileDropRelay::motion(DragId drag, double x, double y, bool offers_files) {
  return relay(session_.motion(drag, drop_position(x, y), offers_files));
}

FileDropActs FileDropRelay::paths_received(DragId drag, std::vector<std::string> paths) {
  return relay(session_.paths_received(drag, std::move(paths)));
}

FileDropActs FileDropRelay::drop(DragId drag, double x, double y) {
  return relay(session_.drop(drag, drop_position(x, y)));
}

FileDropActs FileDropRelay::leave(std::optional<DragId> drag) { return relay(session_.leave(drag)); }

FileDropActs FileDropRelay::settle_leave() { return relay(session_.settle_leave()); }

}  // namespace kestrova::shell
