# The application's identity, written here only. The compiled-in settings
# (src/settings/identity.h.in), the desktop data (data/) and the macOS bundle's
# Info.plist (src/shell/mac/Info.plist.in) are made from it; debian/ repeats it
# for dpkg, and a test checks that it agrees. Read before project(), which
# takes the version and the macOS deployment target from it.
set(KESTROVA_PRODUCT_NAME "Kestrova")
set(KESTROVA_IDENTIFIER "health.kestrova.desktop")
set(KESTROVA_VERSION "0.1.0")
set(KESTROVA_PACKAGE_NAME "kestrova-desktop")
set(KESTROVA_PACKAGE_DESCRIPTION "Kestrova desktop app")
# icons/icon.icns, copied into the macOS bundle's Resources.
set(KESTROVA_BUNDLE_ICON "icon")
# The oldest macOS the app runs on: the compiler's deployment target and the
# bundle's LSMinimumSystemVersion.
set(KESTROVA_MINIMUM_MACOS "10.13")
