// How the application answers the desktop's activation events. Plain
// functions so the toolkit wiring stays a thin call-through.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/url.h"

namespace kestrova::menu {

// Whether the application appears in the dock/task switcher and may own a
// menu bar (regular), only shows windows (accessory), or shows nothing.
enum class ActivationPolicy { regular, accessory, prohibited };

struct ActivationState {
  ActivationPolicy policy = ActivationPolicy::regular;
  bool dock_icon_visible = true;
  bool activate_at_launch = true;
};

// The answer to a "reopen" (the dock icon clicked while the app runs).
struct ReopenAnswer {
  // Given back to the system: let it do its default handling. The
  // application itself opens nothing.
  bool handle_reopen = false;

  friend bool operator==(const ReopenAnswer&, const ReopenAnswer&) = default;
};

ReopenAnswer on_reopen(bool has_visible_windows);

// The URLs the desktop asked the application to open, in order, leaving out
// those that do not parse. Any scheme is kept; whoever acts on a URL decides
// whether to trust it.
std::vector<core::Url> parse_opened_urls(const std::vector<std::string>& urls);

// The one user-activity type the application continues (Handoff of a web
// page).
inline constexpr std::string_view BrowsingWebActivityType = "NSUserActivityTypeBrowsingWeb";

bool will_continue_user_activity(std::string_view activity_type);

enum class SecondLaunchAction { none, present_existing };

// A second launch on Linux hands over to the running instance, which brings
// its window forward and never opens another.
SecondLaunchAction on_second_launch(bool window_exists);

}  // namespace kestrova::menu
