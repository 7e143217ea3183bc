#!/usr/bin/env bash
# dpkg reads debian/ before anything is built, so it repeats the package's
# name, description and version that the build writes once; they must agree.
# Usage: debian_metadata_test.sh DEBIAN_DIR PACKAGE_NAME DESCRIPTION VERSION
set -euo pipefail
debian=$1 name=$2 description=$3 version=$4

problems=0
expect() {  # what, found, wanted
  if [[ $2 != "$3" ]]; then
    echo "debian/$1 is \"$2\", the build says \"$3\""
    problems=1
  fi
}
field() { sed -n "s/^$1: *//p" "$debian/control" | head -n 1; }

expect "control Source" "$(field Source)" "$name"
expect "control Package" "$(field Package)" "$name"
expect "control Description" "$(field Description)" "$description"
expect "changelog source" "$(dpkg-parsechangelog -l "$debian/changelog" -S Source)" "$name"
changelog_version=$(dpkg-parsechangelog -l "$debian/changelog" -S Version)
expect "changelog upstream version" "${changelog_version%-*}" "$version"
exit "$problems"
