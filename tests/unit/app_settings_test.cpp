/*
 * Pins the values that the application settings and the portal constants are built with, so a
 * change to identity, icon, web content or host names has to be matched here. The settings tests
 * read the one shared object returned by app_settings() and compare it with literals. The portal
 * tests send the host names through core::parse_url instead and require them to come back
 * unchanged.
 */
#include "settings/app_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "app/portal.h"
#include "core/url.h"

namespace kestrova::settings {
namespace {

TEST(AppSettings, IdentityIsKestrovaZeroOneZero) {
  const auto& s = app_settings();
  EXPECT_EQ(s.product_name, "Kestrova");
  EXPECT_EQ(s.version, "0.1.0");
  // The text and the numbers are separate fields, so both directions are checked: the numbers
  // print as the text and the text parses to the numbers. A version bump must change both.
  EXPECT_EQ(s.version_number, (core::SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(s.version_number.text(), "0.1.0");
  const auto parsed = core::parse_semver(s.version);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, s.version_number);
  EXPECT_EQ(s.identifier, "health.kestrova.desktop");
  EXPECT_EQ(s.package_name, "kestrova-desktop");
  EXPECT_EQ(s.package_description, "Kestrova desktop app");
  EXPECT_EQ(s.package_authors, "");
  EXPECT_FALSE(s.copyright);
}

TEST(AppSettings, IconIs32By32RgbaWithTransparentCornersAndAnOpaqueMark) {
  const auto& icon = app_settings().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // This must stop the test on failure, because alpha() below indexes the buffer unchecked. The
  // expected size is 32 * 32 * 4 = 4096 bytes.
  ASSERT_EQ(icon.rgba.size(), std::size_t{icon.width} * icon.height * 4);
  // Rows follow one another with four bytes a pixel, alpha last. For (31, 31) the index is (31 *
  // 32 + 31) * 4 + 3 = 4095, the last byte.
  auto alpha = [&](std::uint32_t x, std::uint32_t y) { return icon.rgba[(y * icon.width + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0u, 0u}, {31u, 0u}, {0u, 31u}, {31u, 31u}}) {
    EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(alpha(16, 16), 255);
}

TEST(AppSettings, WebContentSettingsAreNeutral) {
  const auto& s = app_settings();
  EXPECT_FALSE(s.content_security_policy);
  EXPECT_FALSE(s.extra_response_headers);
  EXPECT_FALSE(s.freeze_object_prototype);
  EXPECT_FALSE(s.page_api_scripts);
  EXPECT_EQ(s.bridge_mode, BridgeMode::direct);
  EXPECT_TRUE(s.configured_windows.empty());
  EXPECT_FALSE(s.development_url);
  EXPECT_TRUE(s.extension_settings.empty());
  EXPECT_EQ(s.permission_set.allowed.size(), 92u);
  EXPECT_TRUE(s.assets.get("/index.html"));
  EXPECT_EQ(s.local_content_folder, "../dist");
  EXPECT_EQ(s.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                     "icons/128x128@2x.png", "icons/icon.icns",
                                                     "icons/icon.ico"}));
  EXPECT_EQ(s.minimum_macos_version, "10.13");
}

// The bundle's icon (cmake/identity.cmake, copied into the macOS bundle) is
// one of the icons the settings list.
TEST(AppSettings, ListTheMacOSBundleIcon) {
  EXPECT_THAT(app_settings().bundle_icons, ::testing::Contains("icons/" KESTROVA_BUNDLE_ICON ".icns"));
}

TEST(AppSettings, IsBuiltOnceAndShared) {
  EXPECT_EQ(&app_settings(), &app_settings());
}

// The host is compared byte for byte with what the parser serialises, so the
// build setting must already be in that form.
TEST(PortalSettings, HostIsInSerialisedFormAndTheLoginUrlIsOnIt) {
  const auto url = core::parse_url(app::PortalLoginUrl);
  ASSERT_TRUE(url) << url.error().message;
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, std::string(app::PortalHost));
  EXPECT_EQ(url->href(), app::PortalLoginUrl);
  EXPECT_EQ(url->pathname(), "/login");
  EXPECT_FALSE(url->port);
}

TEST(PortalSettings, FrameHostsAreInSerialisedForm) {
  for (const auto host : app::FrameHosts) {
    // A bare host is no URL, so it gets a scheme, and a final slash because href() writes the
    // empty path as "/".
    const auto url = core::parse_url("https://" + std::string(host) + "/");
    ASSERT_TRUE(url) << host << ": " << url.error().message;
    EXPECT_EQ(url->host, std::string(host));
    EXPECT_EQ(url->href(), "https://" + std::string(host) + "/");
  }
}

}  // namespace
}  // namespace kestrova::settings
