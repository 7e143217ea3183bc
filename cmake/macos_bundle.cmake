# What the macOS application bundle says about the app (Info.plist), read
# by the APPLE build and by scripts/check-macos.sh. The running app's own
# copy of name, identifier and version is in src/settings/app_settings.cpp.
set(KESTROVA_BUNDLE_NAME "Kestrova")
set(KESTROVA_BUNDLE_IDENTIFIER "health.kestrova.desktop")
set(KESTROVA_BUNDLE_VERSION "0.1.0")
# icons/icon.icns, copied into the bundle's Resources.
set(KESTROVA_BUNDLE_ICON "icon")
# The oldest macOS the app runs on: the compiler's deployment target and the
# bundle's LSMinimumSystemVersion.
set(KESTROVA_MINIMUM_MACOS "10.13")
