#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need; with
# --macos-check only those of scripts/check-macos.sh.
# Idempotent and quick when everything is there already. Run as root.
set -euo pipefail

# The libraries of the platform-neutral code.
neutral_libraries=(libicu-dev libbrotli-dev nlohmann-json3-dev libsqlite3-dev)

build_packages=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  "${neutral_libraries[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
  # Fuzzing: libFuzzer and the sanitizers' runtimes come with clang.
  clang libclang-rt-dev
  # Web process sandbox and the system launcher for outside links.
  bubblewrap xdg-dbus-proxy xdg-utils
  # End-to-end tests: a display, input, window queries, a session bus, certificates.
  xvfb xauth xdotool x11-utils libxdamage-dev dbus dbus-x11 openssl ca-certificates
  # The accessibility bus every desktop session has (the menu tests read the menus through it;
  # without it GTK warns on standard error).
  at-spi2-core
  # A window manager for the tests of full screen, maximised and minimised.
  openbox
  # The installed tree's checks, the start through the desktop entry, the
  # AppArmor profile's check.
  desktop-file-utils appstream libgtk-3-bin apparmor
  # A Wayland compositor with a headless backend, for the tests in Wayland sessions.
  weston
  # Spelling in the tests' English, and what makes their German locale.
  hunspell-en-us locales
  # The day bench: its video made with GStreamer's tools, its plot drawn with matplotlib.
  gstreamer1.0-tools python3-matplotlib
)

# The macOS check: clang with libc++ and Objective-C++, GNUstep's AppKit and
# Foundation headers, the block runtime, the Info.plist linter, and what the
# APPLE build's configure finds (the neutral code's and the tests' libraries);
# LLVM's Mach-O linker and otool for the stand-in bundles; shellcheck.
macos_check_packages=(
  clang libc++-dev libc++abi-dev lld llvm shellcheck
  libgnustep-gui-dev libgnustep-base-dev gnustep-make libblocksruntime-dev
  libplist-utils cmake ninja-build pkg-config python3
  "${neutral_libraries[@]}"
  libgtest-dev libgmock-dev libbenchmark-dev
)

case "${1:-}" in
  "") packages=("${build_packages[@]}" "${macos_check_packages[@]}") ;;
  --macos-check) packages=("${macos_check_packages[@]}") ;;
  *) echo "usage: $0 [--macos-check]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The end-to-end tests' German locale (of Debian's "locales"), unless there.
if [[ -z ${1:-} ]] && ! locale -a | grep -qx 'de_DE.utf8'; then
  localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
