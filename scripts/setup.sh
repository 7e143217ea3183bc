#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need.
# Idempotent and quick when everything is there already. Run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  libicu-dev libbrotli-dev nlohmann-json3-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # Fuzzing: libFuzzer and the sanitizers' runtimes come with clang.
  clang libclang-rt-14-dev
  # Web process sandbox and the system launcher for outside links.
  bubblewrap xdg-dbus-proxy xdg-utils
  # End-to-end tests: a display, input, window queries, a session bus, certificates.
  xvfb xauth xdotool x11-utils dbus dbus-x11 openssl ca-certificates
  # A window manager for the tests of full screen, maximised and minimised.
  openbox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
