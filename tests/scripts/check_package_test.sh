#!/usr/bin/env bash
# scripts/check-package.sh takes the packages named from where it was
# started, and checks each of them whatever became of the ones before, then
# sums up with a status that says whether any failed. The packages given
# here fail before a root would be made.
# Usage: check_package_test.sh SCRIPT
set -euo pipefail
script=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A package of no Debian release (its version lacks ~debNu), and a file
# that is no package at all.
mkdir -p "$scratch/here/pkg/DEBIAN"
printf 'Package: kestrova-test\nVersion: 1.0\nArchitecture: all\nMaintainer: Test <test@example.invalid>\nDescription: test\n' \
  >"$scratch/here/pkg/DEBIAN/control"
dpkg-deb --root-owner-group --build "$scratch/here/pkg" "$scratch/here/plain.deb" >/dev/null
echo "no package" >"$scratch/here/not.deb"

status=0
(cd "$scratch/here" && bash "$script" ./not.deb plain.deb) >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
cat "$scratch/stdout" "$scratch/stderr"

failures=0
expect() { grep -qxF "$1" "$scratch/$2" || { echo "FAIL: no line \"$1\""; failures=$((failures + 1)); }; }
expect "check-package: $scratch/here/not.deb is no Debian package that can be read" stderr
expect "check-package: $scratch/here/plain.deb (1.0) names no Debian release this script knows" stderr
expect "package check: 0 passed, 2 failed" stdout
((status == 1)) || { echo "FAIL: status $status, not 1"; failures=$((failures + 1)); }
((failures == 0)) || exit 1
echo "all passed"
