// Everything that configures the application, fixed when it is built.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/local_asset_table.h"
#include "core/semver.h"
#include "settings/permission_set.h"

namespace kestrova::settings {

// A straight-alpha RGBA image, rows from top to bottom.
struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> rgba;
};

// One policy text, or a map from directive name to its sources.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

// How page scripts reach the host: straight to the bridge, or through an
// isolation frame.
enum class BridgeMode { direct, isolated };

// A window the shell would open by itself.
struct WindowDescription {
  std::string label;
  std::string url;
};

struct AppSettings {
  // Identity.
  std::string product_name;
  std::string version;
  core::SemVer version_number;
  std::string identifier;
  std::string package_name;
  std::string package_description;
  std::string package_authors;
  std::optional<std::string> copyright;

  // Icon of every window that names none of its own.
  WindowIcon default_window_icon;

  // Web-content settings.
  std::optional<ContentSecurityPolicy> content_security_policy;
  std::optional<std::vector<std::string>> extra_response_headers;
  bool freeze_object_prototype = false;
  std::optional<std::vector<std::string>> page_api_scripts;
  BridgeMode bridge_mode = BridgeMode::direct;
  std::vector<WindowDescription> configured_windows;
  std::optional<std::string> development_url;
  std::map<std::string, nlohmann::json> extension_settings;

  // Tables.
  PagePermissionSet permission_set;
  assets::LocalAssetTable assets;

  // Build and packaging metadata.
  std::string local_content_folder;
  std::vector<std::string> bundle_icons;
  std::string minimum_macos_version;
};

// Builds the record. Start-up calls it once, through app_settings().
AppSettings build_app_settings();

// The one record, built on first use and never changed; any thread may read
// it without a lock.
const AppSettings& app_settings();

}  // namespace kestrova::settings
