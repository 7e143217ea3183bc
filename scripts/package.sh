#!/usr/bin/env bash
# Builds the Debian package kestrova-desktop from this tree, checks it with
# lintian and says where the .deb is. Installs what it needs first. Run as
# root. The build runs in a copy of the tree under build-deb/, so the tree
# itself gets no build products.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-deb

export DEBIAN_FRONTEND=noninteractive
tools=(debhelper lintian dpkg-dev)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if ! dpkg-checkbuilddeps debian/control 2>/dev/null; then
  apt-get update -q
  apt-get build-dep -y -q --no-install-recommends "$root"
fi

rm -rf "$out"
mkdir -p "$out/source"
tar -C "$root" --exclude=./.git --exclude='./build*' -cf - . | tar -C "$out/source" -xf -
(cd "$out/source" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b)

changes=$(echo "$out"/*.changes)
echo "== lintian (fails on errors; warnings and infos are listed)"
lintian --display-info --fail-on error "$changes"
echo "== package"
ls "$out"/*.deb
