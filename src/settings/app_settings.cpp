/*
 * Gathers compiled-in identity, icon, permissions and assets into one record. build_app_settings
 * makes a fresh record at each call, while app_settings keeps a single one, so references to it
 * stay good until the process exits.
 */
#include "settings/app_settings.h"

#include "settings/identity.h"

namespace kestrova::settings {

extern const std::span<const core::EmbeddedFile> CompiledIcon;

AppSettings build_app_settings() {
  // Designated initialisers must follow the order in which AppSettings declares its fields. The
  // icon is a span, not a copy, so the compiled bytes must outlive the record; 32 by 32 pixels at
  // 4 bytes each take 4096 bytes.
  return AppSettings{
      .product_name = std::string(identity::ProductName),
      .version = std::string(identity::Version),
      .version_number = {.major = identity::VersionMajor,
                         .minor = identity::VersionMinor,
                         .patch = identity::VersionPatch},
      .identifier = std::string(identity::Identifier),
      .package_name = std::string(identity::PackageName),
      .package_description = std::string(identity::PackageDescription),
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
      .minimum_macos_version = std::string(identity::MinimumMacos),
  };
}

const AppSettings& app_settings() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const AppSettings settings = build_app_settings();
  return settings;
}

}  // namespace kestrova::settings
