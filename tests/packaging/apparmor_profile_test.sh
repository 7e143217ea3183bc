#!/usr/bin/env bash
# The package's AppArmor profile compiles with the system's apparmor_parser
# (never loaded into the kernel), and broken copies of it do not.
# Usage: apparmor_profile_test.sh PROFILE
# Exits 77 (skipped) where AppArmor predates the profile's rules (Debian 12's
# 3.0, whose package ships no profile).
set -euo pipefail
profile=$1

if [[ ! -e /etc/apparmor.d/abi/4.0 ]]; then
  echo "skipped: this AppArmor ($(apparmor_parser --version | head -n 1)) has no user namespace rule"
  exit 77
fi

# -Q: compile only, load nothing; -K: leave the cache alone.
check() { apparmor_parser -Q -K "$1"; }

echo "== $profile"
check "$profile"
echo "passes"

breakages=(
  "s/userns,/usernamespace,/"
  "s/^}//"
  "s|/usr/bin/kestrova|usr/bin/kestrova|"
  "s|<abi/4.0>|<abi/0.1>|"
)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
for breakage in "${breakages[@]}"; do
  sed "$breakage" "$profile" >"$scratch/profile"
  echo "== broken by: sed '$breakage'"
  if cmp -s "$profile" "$scratch/profile"; then
    echo "FAILED: the breakage changed nothing"
    failures=1
  elif check "$scratch/profile" 2>&1; then
    echo "FAILED: apparmor_parser passed a broken profile"
    failures=1
  fi
done
exit "$failures"
