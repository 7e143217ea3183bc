#!/usr/bin/env bash
# Runs a command as an unprivileged user (nobody) with a home of its own,
# removed afterwards. Its status is the command's. The session's buses are
# root's, closed to nobody (the accessibility bus is found through the X
# display): none is used. Run as root, of the machine or of a user namespace.
set -euo pipefail

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chown 65534:65534 "$home"
status=0
setpriv --reuid=65534 --regid=65534 --clear-groups env -u DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE=1 \
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
  XDG_RUNTIME_DIR="$home" "$@" || status=$?
exit "$status"
