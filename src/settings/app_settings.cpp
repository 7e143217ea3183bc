#include "settings/app_settings.h"

namespace kestrova::settings {

extern const std::span<const core::EmbeddedFile> CompiledIcon;

AppSettings build_app_settings() {
  return AppSettings{
      .product_name = "Kestrova",
      .version = "0.1.0",
      .version_number = {.major = 0, .minor = 1, .patch = 0},
      .identifier = "health.kestrova.desktop",
      .package_name = "kestrova-desktop",
      .package_description = "Kestrova desktop app",
      .package_authors = "",
      .copyright = std::nullopt,
      .default_window_icon = {.width = 32, .height = 32, .rgba = CompiledIcon.front().bytes},
      .content_security_policy = std::nullopt,
      .extra_response_headers = std::nullopt,
      .freeze_object_prototype = false,
      .page_api_scripts = std::nullopt,
      .bridge_mode = BridgeMode::direct,
      .configured_windows = {},
      .development_url = std::nullopt,
      .extension_settings = {},
      .permission_set = default_permission_set(),
      .assets = assets::compiled_asset_table(),
      .local_content_folder = "../dist",
      .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"},
      .minimum_macos_version = "10.13",
  };
}

const AppSettings& app_settings() {
  static const AppSettings settings = build_app_settings();
  return settings;
}

}  // namespace kestrova::settings
