#!/usr/bin/env bash
# Runs a test program with a display, a session bus and a home of its own,
# so tests neither see nor touch the machine's: a fresh Xvfb screen of
# 1920x1080 (no window manager), a private D-Bus session, empty XDG folders.
set -euo pipefail

session=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$session"
}
trap cleanup EXIT

export HOME=$session/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache XDG_CONFIG_HOME=$HOME/.config
export XDG_RUNTIME_DIR=$session/run
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export KESTROVA_TEST_SESSION=$session
# Web processes may outlive the test by a moment; keep them off the removed home.
export MESA_SHADER_CACHE_DISABLE=true

# Xvfb writes its display number to the pipe once it accepts connections.
mkfifo "$session/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$session/displayfd" 2>"$session/xvfb.log" &
xvfb_pid=$!
if ! read -r -t 30 display <"$session/displayfd"; then
  echo "Xvfb did not start:" >&2
  cat "$session/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$display

status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
