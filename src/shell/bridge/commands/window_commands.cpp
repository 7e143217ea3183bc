/*
 * Answers page commands about windows, web views, monitors and the pointer. Two tables map command
 * names to handlers, most of them built by window_query or window_action, which settle the target
 * window, ask the PageHost and turn its result or error into the answer. No state is kept here:
 * each run asks the host afresh, so two queries in a row may describe different moments. Positions
 * and sizes pass through as the host gives them, apart from inner_area, which adds two offsets.
 */
#include "shell/bridge/commands/window_commands.h"

#include <cstdint>
#include <limits>

namespace kestrova::shell {
namespace {

using nlohmann::json;

// The window a command is about: the "label" argument, else the caller's.
Result<std::string> target_label(const CommandCall& call) {
  // Raw bytes, or JSON that is not an object, cannot name a window, so such requests fall through
  // to the caller's own window instead of failing.
  if (const auto* args = std::get_if<json>(&call.args); args && args->is_object()) {
    // A null label counts as absent. A label of any other non-string type is an error, so a
    // mistyped argument does not quietly act on the caller's window.
    if (const auto label = args->find("label"); label != args->end() && !label->is_null()) {
      if (!label->is_string()) return Error{"invalid args: label must be a string"};
      return label->get<std::string>();
    }
  }
  return std::string(call.window_label);
}

// A command that reads one value of the target window.
Command window_query(std::function<json(const WindowInfo&)> read) {
  // The label is looked up on every run, so a window closed since the page learned its label gives
  // the window_not_found failure, and `read` is only called with info that exists.
  return immediate([read = std::move(read)](const CommandCall& call) -> Result<json> {
    const auto label = target_label(call);
    if (!label) return label.error();
    const auto info = call.host.window_info(*label);
    if (!info) return window_not_found(*label);
    return read(*info);
  });
}

// A command that asks something of the target window.
Command window_action(Status (PageHost::*act)(std::string_view)) {
  return immediate([act](const CommandCall& call) -> Result<json> {
    const auto label = target_label(call);
    if (!label) return label.error();
    if (auto done = (call.host.*act)(*label); !done) return done.error();
    // Success has no value to report, so the page receives JSON null.
    return json();
  });
}

// A whole number of pixels named `name` in `args`, in range.
std::optional<std::int32_t> coordinate(const json& args, std::string_view name) {
  const auto value = args.find(name);
  if (value == args.end() || !value->is_number()) return std::nullopt;
  const double number = value->get<double>();
  // The negated form also refuses NaN, for which both comparisons are false. The check must come
  // before the cast, since converting a double outside the integer's range is undefined behaviour.
  if (!(number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  // The cast drops the fraction toward zero: 12.9 becomes 12 and -0.5 becomes 0.
  return static_cast<std::int32_t>(number);
}

json optional_monitor(const std::optional<MonitorInfo>& monitor) {
  return monitor ? monitor_json(*monitor) : json();
}

}  // namespace

// The JSON library turns a braced list of pairs that each start with a string into an object, so
// this yields an object with two keys, not nested arrays.
json size_json(const Rect& rect) { return {{"width", rect.width}, {"height", rect.height}}; }

json position_json(const Rect& rect) { return {{"x", rect.x}, {"y", rect.y}}; }

json monitor_json(const MonitorInfo& monitor) {
  // A monitor without a name still has the "name" key, with null as its value.
  return {{"name", monitor.name ? json(*monitor.name) : json()},
          {"size", size_json(monitor.area)},
          {"position", position_json(monitor.area)},
          {"work_area", {{"size", size_json(monitor.work_area)}, {"position", position_json(monitor.work_area)}}},
          {"scale_factor", monitor.scale_factor}};
}

Theme theme_from(bool prefers_dark, std::string_view theme_name) {
  return prefers_dark || theme_name.ends_with("-dark") || theme_name.ends_with(":dark") ? Theme::dark : Theme::light;
}

Rect inner_area(const WindowInfo& window) {
  // The web view's offset is relative to the surface, so the two origins add up: a surface at
  // (100, 50) with the web view at (0, 30) in it gives (100, 80). The size is the web view's own.
  return {window.surface.x + window.web_view.x, window.surface.y + window.web_view.y, window.web_view.width,
          window.web_view.height};
}

std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors, Point point) {
  for (const auto& monitor : monitors) {
    const auto& a = monitor.area;
    // The right and bottom edges are exclusive, so adjoining monitors do not both claim a point:
    // with x 0 and width 1920 a monitor holds 0 to 1919, and 1920 falls to its neighbour. Where
    // areas overlap, the first in the list wins.
    if (point.x >= a.x && point.x < a.x + a.width && point.y >= a.y && point.y < a.y + a.height) return monitor;
  }
  return std::nullopt;
}

CommandTable window_commands() {
  return {
      {"title", window_query([](const WindowInfo& w) { return w.title; })},
      {"inner_size", window_query([](const WindowInfo& w) { return size_json(inner_area(w)); })},
      {"outer_size", window_query([](const WindowInfo& w) { return size_json(w.outer); })},
      {"inner_position", window_query([](const WindowInfo& w) { return position_json(inner_area(w)); })},
      {"outer_position", window_query([](const WindowInfo& w) { return position_json(w.outer); })},
      {"scale_factor", window_query([](const WindowInfo& w) { return w.scale_factor; })},
      {"is_focused", window_query([](const WindowInfo& w) { return w.focused; })},
      {"is_visible", window_query([](const WindowInfo& w) { return w.visible; })},
      {"is_maximized", window_query([](const WindowInfo& w) { return w.maximized; })},
      {"is_minimized", window_query([](const WindowInfo& w) { return w.minimized; })},
      {"is_fullscreen", window_query([](const WindowInfo& w) { return w.fullscreen; })},
      {"is_resizable", window_query([](const WindowInfo& w) { return w.resizable; })},
      {"is_decorated", window_query([](const WindowInfo& w) { return w.decorated; })},
      {"is_closable", window_query([](const WindowInfo& w) { return w.closable; })},
      {"is_minimizable", window_query([](const WindowInfo& w) { return w.minimizable; })},
      {"is_maximizable", window_query([](const WindowInfo& w) { return w.maximizable; })},
      {"is_always_on_top", window_query([](const WindowInfo& w) { return w.always_on_top; })},
      {"is_enabled", window_query([](const WindowInfo& w) { return w.enabled; })},
      {"theme", window_query([](const WindowInfo& w) { return w.theme == Theme::dark ? "dark" : "light"; })},
      {"current_monitor", window_query([](const WindowInfo& w) { return optional_monitor(w.monitor); })},
      {"get_all_windows", immediate([](const CommandCall& call) -> Result<json> {
         return json(call.host.window_labels());
       })},
      {"available_monitors", immediate([](const CommandCall& call) -> Result<json> {
         // Starting from an explicit array makes the answer [] when there are no monitors; a
         // default json would be null.
         json all = json::array();
         for (const auto& monitor : call.host.monitors()) all.push_back(monitor_json(monitor));
         return all;
       })},
      {"primary_monitor", immediate([](const CommandCall& call) -> Result<json> {
         for (const auto& monitor : call.host.monitors()) {
           if (monitor.primary) return monitor_json(monitor);
         }
         return json();
       })},
      {"monitor_from_point", immediate([](const CommandCall& call) -> Result<json> {
         // Unlike the window queries, this needs an object: coordinate looks members up by name. A
         // valid point outside every monitor is answered with null, not a failure.
         const auto args = object_args(call.args);
         if (!args) return args.error();
         const auto x = coordinate(*args, "x");
         const auto y = coordinate(*args, "y");
         if (!x || !y) return Error{"invalid args: x and y must be numbers of pixels"};
         return optional_monitor(monitor_at(call.host.monitors(), {*x, *y}));
       })},
      {"cursor_position", immediate([](const CommandCall& call) -> Result<json> {
         const auto point = call.host.cursor_position();
         if (!point) return Error{"the cursor position is unknown"};
         return json{{"x", point->x}, {"y", point->y}};
       })},
      {"internal_toggle_maximize", window_action(&PageHost::toggle_maximize)},
      {"start_dragging", window_action(&PageHost::start_dragging)},
  };
}

CommandTable webview_commands() {
  return {
      {"get_all_webviews", immediate([](const CommandCall& call) -> Result<json> {
         json all = json::array();
         for (const auto& label : call.host.window_labels()) {
           // A window and its web view share one label, so both fields carry the same text.
           all.push_back({{"label", label}, {"window_label", label}});
         }
         return all;
       })},
      {"webview_position", window_query([](const WindowInfo& w) { return position_json(w.web_view); })},
      {"webview_size", window_query([](const WindowInfo& w) { return size_json(w.web_view); })},
      {"print", [](const CommandCall& call, Respond respond) {
         // Not wrapped in immediate, because the answer comes only when the dialog closes. Each
         // path must use `respond` once: a bad label is answered here, otherwise the callback is
         // moved to the host, which then owes the answer.
         const auto label = target_label(call);
         if (!label) return respond(Reply::failure(label.error().message));
         call.host.print(*label, std::move(respond));
       }},
  };
}

}  // namespace kestrova::shell
