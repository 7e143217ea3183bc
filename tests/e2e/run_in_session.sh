#!/usr/bin/env bash
# Runs a test program with a display, a session bus and a home of its own,
# so tests neither see nor touch the machine's: a fresh display (1920x1080
# pixels unless asked otherwise, no window manager), a private D-Bus session,
# empty XDG folders.
#
# KESTROVA_TEST_DISPLAY chooses the display, and stays set for the tests:
#   x11      an Xvfb screen (the default)
#   wayland  Debian's weston compositor on its headless backend, and no X
#            display at all: GTK draws through Wayland
#   x11-hidpi, wayland-hidpi
#            the same with 2880x1800 pixels at scale 2 (GDK_SCALE on X11, the
#            output's scale on Wayland): 1440x900 logical pixels
#   x11-1366x768, wayland-1366x768
#            a laptop's screen of 1366x768 pixels at scale 1, lower than the
#            portal window's start size
set -euo pipefail

export KESTROVA_TEST_DISPLAY=${KESTROVA_TEST_DISPLAY:-x11}
case $KESTROVA_TEST_DISPLAY in
  x11 | wayland) scale=1 width=1920 height=1080 ;;
  x11-hidpi | wayland-hidpi) scale=2 width=2880 height=1800 ;;
  x11-1366x768 | wayland-1366x768) scale=1 width=1366 height=768 ;;
  *)
    echo "KESTROVA_TEST_DISPLAY must be x11, wayland, x11-hidpi, wayland-hidpi, x11-1366x768 or wayland-1366x768" >&2
    exit 2
    ;;
esac

session=$(mktemp -d)
server_pid=
session_pid=
cleanup() {
  # Whatever the session started and left running goes with it: the
  # accessibility registry, for one, outlives its bus when no X server
  # closes under it, and would hold the caller's output open.
  [[ -n $session_pid ]] && kill -- -"$session_pid" 2>/dev/null
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null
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
unset DISPLAY WAYLAND_DISPLAY GDK_SCALE GDK_BACKEND

# Each session's X display number is held by a lock of its own, which only
# the X server keeps, until it has ended. Xvfb's own choice (-displayfd alone)
# takes the first number whose abstract socket is free, with no lock, and a
# server that ends lets go of that socket before it removes its socket's
# path: a server starting on the same number in between loses its path, the
# only way a web process reaches the display from the sandbox's network
# namespace.
display_locks=/tmp/kestrova-test-displays
start_xvfb() {
  mkdir -m 1777 "$display_locks" 2>/dev/null || [[ -d $display_locks ]] ||
    { echo "cannot make $display_locks for the display numbers' locks" >&2; exit 1; }
  # Numbers an X server listens on, or a classic one has locked, are skipped.
  local taken number lock_fd display
  taken=" $(sed -n 's|.* @/tmp/\.X11-unix/X\([0-9]*\)$|\1|p' /proc/net/unix | tr '\n' ' ') "
  for ((number = 0; number < 1000; number++)); do
    [[ $taken != *" $number "* && ! -e /tmp/.X$number-lock ]] || continue
    { exec {lock_fd}>>"$display_locks/$number"; } 2>/dev/null || continue
    if ! flock -n "$lock_fd"; then
      exec {lock_fd}>&-
      continue
    fi
    # Xvfb writes its display number to the pipe once it accepts connections.
    rm -f "$session/displayfd"
    mkfifo "$session/displayfd"
    Xvfb ":$number" -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$session/displayfd" \
      2>"$session/xvfb.log" &
    server_pid=$!
    exec {lock_fd}>&-
    if read -r -t 30 display <"$session/displayfd"; then
      export DISPLAY=:$display
      ((scale == 1)) || export GDK_SCALE=$scale
      return
    fi
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" || true
    server_pid=
    # Another server, not of these sessions, took the number first: the next one.
    grep -q "server already running" "$session/xvfb.log" || break
  done
  echo "Xvfb did not start:" >&2
  cat "$session/xvfb.log" >&2
  exit 1
}

start_weston() {
  # Weston runs its autolaunch program once it accepts clients; that
  # program says so through the pipe.
  mkfifo "$session/weston-ready"
  printf '#!/bin/sh\necho ready >"%s"\n' "$session/weston-ready" >"$session/weston-ready.sh"
  chmod +x "$session/weston-ready.sh"
  printf '[autolaunch]\npath=%s\n' "$session/weston-ready.sh" >"$session/weston.ini"
  # Opened for reading and writing, so the open itself does not wait for a writer.
  exec 4<>"$session/weston-ready"
  weston --backend=headless-backend.so --socket=kestrova-test --config="$session/weston.ini" \
    --width="$width" --height="$height" --scale="$scale" --idle-time=0 >"$session/weston.log" 2>&1 &
  server_pid=$!
  if ! read -r -t 30 -u 4 _; then
    echo "weston did not start:" >&2
    cat "$session/weston.log" >&2
    exit 1
  fi
  exec 4<&-
  export WAYLAND_DISPLAY=kestrova-test
}

case $KESTROVA_TEST_DISPLAY in
  x11*) start_xvfb ;;
  wayland*) start_weston ;;
esac

# A process group of its own for the session, so that it can end whole.
set -m
dbus-run-session -- "$@" &
session_pid=$!
status=0
wait "$session_pid" || status=$?
exit "$status"
