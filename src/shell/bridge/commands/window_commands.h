// The "window" and "webview" command families: what a page may learn about
// the windows, web views and monitors, and the few things it may ask of them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge/command.h"
#include "shell/bridge/page_host.h"

namespace kestrova::shell {

nlohmann::json size_json(const Rect& rect);
nlohmann::json position_json(const Rect& rect);
nlohmann::json monitor_json(const MonitorInfo& monitor);

// Dark when the desktop prefers dark or its theme's name says so
// ("Adwaita-dark", "Adwaita:dark").
Theme theme_from(bool prefers_dark, std::string_view theme_name);

// The monitor whose area holds `point`, if any.
std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors, Point point);

// The window's inner area: where its page is drawn, on the virtual screen.
// It is the web view alone, not the bars the window shows above it, as where
// the menu bar is outside the window and the web view is the whole content.
Rect inner_area(const WindowInfo& window);

// Queries of a window: the caller's, or the one its "label" argument names.
// title, inner and outer size and position, scale_factor, the is_* flags,
// theme; get_all_windows; the monitors and the cursor; and the actions
// internal_toggle_maximize and start_dragging. Sizes and positions are in
// physical pixels, positions on the virtual screen: divided by the
// scale_factor they give the logical units (CSS pixels at zoom 1) that the
// page sees. The inner size is the page's (inner_area), the outer size the
// whole window's with its frame.
CommandTable window_commands();

// get_all_webviews, webview_position and webview_size (physical pixels; the
// position relative to what the window draws, bars included) and print.
CommandTable webview_commands();

}  // namespace kestrova::shell
