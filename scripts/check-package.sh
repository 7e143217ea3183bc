#!/usr/bin/env bash
# Installs each Debian package given (by default, those scripts/package.sh
# left in build-deb*/) in a clean, throwaway root of the Debian release it was
# built for (told by its version, ~debNu1), where tests/packaging/install_check.sh
# starts it, checks its window's class and purges it. Run as root.
set -euo pipefail
declare -A codenames=([12]=bookworm [13]=trixie)

# Named from where the script was started.
debs=()
for deb in "$@"; do debs+=("$(realpath -m -- "$deb")"); done
cd "$(dirname "$0")/.."
if ((${#debs[@]} == 0)); then
  for deb in build-deb*/*.deb; do [[ -e $deb && $deb != *-dbgsym_* ]] && debs+=("$PWD/$deb"); done
fi
((${#debs[@]})) || { echo "check-package: no package given and none in build-deb*/; run scripts/package.sh" >&2; exit 2; }

# Each package is checked whatever became of the others.
failures=0
for deb in "${debs[@]}"; do
  if ! version=$(dpkg-deb -f "$deb" Version); then
    echo "check-package: $deb is no Debian package that can be read" >&2
    failures=$((failures + 1))
    continue
  fi
  release=
  [[ ! $version =~ ~deb([0-9]+)u ]] || release=${codenames[${BASH_REMATCH[1]}]:-}
  if [[ -z $release ]]; then
    echo "check-package: $deb ($version) names no Debian release this script knows" >&2
    failures=$((failures + 1))
    continue
  fi
  echo "=== $deb ($version) in a clean $release root"
  start=$SECONDS
  bash scripts/debian-root.sh --bare --throwaway "$release" \
    bash tests/packaging/install_check.sh "$deb" || failures=$((failures + 1))
  echo "=== $release: $((SECONDS - start)) s"
done
echo "package check: $((${#debs[@]} - failures)) passed, $failures failed"
((failures == 0))
