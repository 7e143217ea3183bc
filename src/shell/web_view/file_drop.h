// Drags over a web view. The shell claims every drag, so the page never sees
// one; what happens is told to the pages' bridge listeners as file-drop
// events instead.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/platform.h"

namespace kestrova::shell {

enum class FileDropKind { enter, over, drop, leave };

struct FileDropEvent {
  FileDropKind kind = FileDropKind::enter;
  std::vector<std::string> paths;  // enter and drop: absolute paths of the files dragged
  std::optional<Point> position;   // all but leave: in the web view, origin top left
  friend bool operator==(const FileDropEvent&, const FileDropEvent&) = default;
};

// The event names pages listen to, one per kind.
inline constexpr std::string_view FileDropEnterEvent = "file-drop:enter";
inline constexpr std::string_view FileDropOverEvent = "file-drop:over";
inline constexpr std::string_view FileDropDropEvent = "file-drop:drop";
inline constexpr std::string_view FileDropLeaveEvent = "file-drop:leave";
std::string_view file_drop_event_name(FileDropKind kind);

// The event's payload: {"paths": [...], "position": {"x": .., "y": ..}},
// each field only when the kind has it.
nlohmann::json file_drop_payload(const FileDropEvent& event);

// A drag position in the web view's units: each coordinate truncated toward
// zero and limited to the signed 32-bit range; not-a-number gives 0.
Point drop_position(double x, double y);

// Follows one web view's drags as the platform reports them and says which
// file-drop events they make. The platform must be told:
//  - every motion over the view; a drag that offers a file list has its
//    paths fetched (`fetch_paths`) and handed back through paths_received,
//    and its enter waits for them;
//  - a leave, then settle_leave() once the events queued with it have been
//    handled: a drop that arrives in between cancels the leave (platforms
//    that report a leave before every drop). A leave that names no drag
//    (AppKit may report one without its drag) ends the drag in progress;
//  - a drop, which it answers with `finish_drop` once the paths are known.
// A drag is named by any value that is unique while it lasts.
class FileDropSession {
 public:
  using DragId = std::uintptr_t;

  struct Step {
    std::vector<FileDropEvent> events;
    bool fetch_paths = false;
    bool finish_drop = false;
    bool settle_leave_later = false;
  };

  Step motion(DragId drag, Point position, bool offers_files);
  Step paths_received(DragId drag, std::vector<std::string> paths);
  Step drop(DragId drag, Point position);
  Step leave(std::optional<DragId> drag);
  Step settle_leave();

 private:
  void end_drag();

  std::optional<DragId> drag_;
  bool entered_ = false;
  bool fetching_ = false;
  bool leave_pending_ = false;
  std::vector<std::string> paths_;
  Point enter_position_;
  std::optional<Point> moved_to_;       // a motion while the paths were on their way
  std::optional<Point> drop_position_;  // a drop while the paths were on their way
};

// What is left for the platform after a step of a drag.
struct FileDropActs {
  bool fetch_paths = false;
  bool finish_drop = false;
  bool settle_leave_later = false;
  friend bool operator==(const FileDropActs&, const FileDropActs&) = default;
};

// One web view's drags as its platform reports them (positions in the web
// view, origin top left, before drop_position), told to the pages' bridge
// listeners: each event of the session goes to `emit` by name and payload.
class FileDropRelay {
 public:
  using Emit = std::function<void(std::string_view event, const nlohmann::json& payload)>;
  using DragId = FileDropSession::DragId;

  explicit FileDropRelay(Emit emit) : emit_(std::move(emit)) {}

  FileDropActs motion(DragId drag, double x, double y, bool offers_files);
  FileDropActs paths_received(DragId drag, std::vector<std::string> paths);
  FileDropActs drop(DragId drag, double x, double y);
  FileDropActs leave(std::optional<DragId> drag);
  FileDropActs settle_leave();

 private:
  FileDropActs relay(const FileDropSession::Step& step);

  FileDropSession session_;
  Emit emit_;
};

}  // namespace kestrova::shell
