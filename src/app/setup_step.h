// The setup step: opens the portal window once the event loop is ready.
#pragma once

#include <span>
#include <string_view>

#include "shell/app/app.h"

namespace kestrova::app {

// The window's label, shared by its web view; the permission table grants
// commands to this label.
inline constexpr std::string_view PortalWindowLabel = "main";
inline constexpr std::string_view PortalWindowTitle = "Kestrova";
inline constexpr shell::Size PortalWindowSize{1280, 840};
inline constexpr shell::Size PortalWindowMinimumSize{960, 640};

// Parses `login_url` (stopping start-up with "valid portal URL: <reason>"
// when it does not parse) and creates the centred portal window on it, whose
// navigations the navigation policy for `portal_host` decides, with
// `frame_hosts` loading in the portal's frames, and which tells of the links
// the desktop could not open (HandOffFailures).
Status setup_step(shell::AppHandle& app, std::string_view login_url, std::string_view portal_host,
                  std::span<const std::string_view> frame_hosts = {});

}  // namespace kestrova::app
