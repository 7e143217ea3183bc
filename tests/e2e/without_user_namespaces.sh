#!/usr/bin/env bash
# Runs a command as an unprivileged user (nobody), with a home of its own,
# where no user namespace can be made: in a user namespace whose limit of
# user namespaces below it is 0. Its status is the command's. Run as root.
set -euo pipefail

if [[ ${1:-} == --mapped ]]; then
  # Run anew as root of the namespace, with its capabilities: set the limit
  # and become nobody. The session's buses are root's, closed to nobody (the
  # accessibility bus is found through the X display): none is used.
  home=$2
  shift 2
  echo 0 >/proc/sys/user/max_user_namespaces
  exec setpriv --reuid=65534 --regid=65534 --clear-groups env -u DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE=1 \
    HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
    XDG_RUNTIME_DIR="$home" "$@"
fi

home=$(mktemp -d) sync=$(mktemp -d)
trap 'rm -rf "$home" "$sync"' EXIT
chown 65534:65534 "$home"
# Root's own: the child opens them before its ids are mapped.
mkfifo "$sync/entered" "$sync/mapped"
# shellcheck disable=SC2016  # expanded by the inner shell
unshare --user -- sh -c 'echo >"$1/entered" && read -r _ <"$1/mapped" && shift && exec "$@"' \
  sh "$sync" "$0" --mapped "$home" "$@" &
child=$!
read -r _ <"$sync/entered"
# Every id below 65536 stays itself, so files keep their owners. Written
# here, by root outside, as unshare's own mapping options need newuidmap
# before util-linux 2.39.
echo "0 0 65536" >"/proc/$child/uid_map"
echo "0 0 65536" >"/proc/$child/gid_map"
echo >"$sync/mapped"
wait "$child"
