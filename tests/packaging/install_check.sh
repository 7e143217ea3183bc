#!/usr/bin/env bash
# What a user gets from the package: installs the .deb with apt, starts
# kestrova under Xvfb and checks that its window's class is the one its
# desktop entry names (StartupWMClass), then purges the package and checks
# that none of its files remain. Run as root in a clean throwaway root of the
# package's release (scripts/check-package.sh makes one).
# Usage: install_check.sh DEB
set -euo pipefail
deb=$(realpath "$1")
package=$(dpkg-deb -f "$deb" Package)
export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

apt-get update -q >/dev/null
# The check's own tools come first, so the purge is not asked to remove them.
apt-get install -y -q --no-install-recommends xvfb xauth xdotool x11-utils >/dev/null
echo "== apt-get install $deb"
apt-get install -y -q "$deb" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
grep -E "^(Setting up $package|[0-9]+ upgraded)" "$work/install.log"
dpkg -L "$package" >"$work/files"

problems=0
entry=$(grep -m1 '^/usr/share/applications/.*\.desktop$' "$work/files")
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
echo "== kestrova's window; $entry says StartupWMClass=$wanted"
# shellcheck disable=SC2016
if ! xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  kestrova 2>"$1/stderr" &
  app=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
  [[ -n $window ]] && xprop -id "$window" WM_CLASS WM_NAME >"$1/window"
  kill -TERM "$app"
  wait "$app"
  echo "kestrova ended with status $?"' _ "$work"; then
  echo "FAILED: kestrova showed no window or did not end cleanly"
  cat "$work/stderr"
  problems=1
fi
if [[ -s $work/window ]]; then
  cat "$work/window"
  # WM_CLASS(STRING) = "instance", "class"
  class=$(sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p' "$work/window")
  if [[ $class != "$wanted" ]]; then
    echo "FAILED: the window's class is \"$class\", the desktop entry names \"$wanted\""
    problems=1
  fi
else
  echo "FAILED: no window of kestrova's was found"
  problems=1
fi

echo "== apt-get purge $package"
apt-get purge -y -q "$package" >"$work/purge.log" || { cat "$work/purge.log"; exit 1; }
grep -E "^(Removing|Purging)" "$work/purge.log"
# Its files, and anything else named for it (what its scripts made).
left=$({
  while IFS= read -r path; do [[ -f $path || -L $path ]] && echo "$path"; done <"$work/files"
  find /etc /usr /opt /var/lib -xdev -iname '*kestrova*' 2>/dev/null
} | sort -u)
if [[ -n $left ]]; then
  echo "FAILED: left after the purge:"
  echo "$left"
  problems=1
else
  echo "nothing of $package is left ($(wc -l <"$work/files") paths were installed)"
fi
exit "$problems"
