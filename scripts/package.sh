#!/usr/bin/env bash
# Builds the Debian package kestrova-desktop for the Debian release this runs
# on, checks it with lintian and says where the .deb is. Installs what it
# needs first. Run as root. The build runs in a copy of the tree under
# build-deb/ (with KESTROVA_BUILD_SUFFIX added, as scripts/test.sh does), so
# the tree itself gets no build products.
#
# The version is debian/changelog's with "~debNu1" added for Debian N, as
# Debian versions a build for a stable release: 0.1.0-1~deb12u1 sorts
# before 0.1.0-1~deb13u1, and both before 0.1.0-1. The entry that says so is
# added to the copy's changelog only.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-deb${KESTROVA_BUILD_SUFFIX:-}

# shellcheck source=/dev/null
release=$(. /etc/os-release && echo "${ID:-}:${VERSION_ID:-}:${VERSION_CODENAME:-}")
IFS=: read -r os_id os_version codename <<<"$release"
if [[ $os_id != debian || ! $os_version =~ ^[0-9]+$ || -z $codename ]]; then
  echo "package: builds for a Debian release only; /etc/os-release says ${os_id:-nothing} ${os_version:-}" >&2
  exit 1
fi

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
changelog=$out/source/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)~deb${os_version}u1
{
  printf '%s (%s) %s; urgency=medium\n\n  * Build for Debian %s (%s).\n\n -- %s  %s\n\n' \
    "$(dpkg-parsechangelog -l "$changelog" -S Source)" "$version" "$codename" "$os_version" "$codename" \
    "$(dpkg-parsechangelog -l "$changelog" -S Maintainer)" "$(date -R)"
  cat "$changelog"
} >"$changelog.new"
mv "$changelog.new" "$changelog"
# DEB_BUILD_OPTIONS=nocheck, as Debian has it, builds and runs no test.
(cd "$out/source" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b)

changes=$(echo "$out"/*.changes)
echo "== lintian (fails on errors; warnings and infos are listed)"
lintian --display-info --fail-on error "$changes"
echo "== package"
ls "$out"/*.deb
