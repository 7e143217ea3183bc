#!/usr/bin/env bash
# Runs a command as an unprivileged user (nobody), with a home of its own,
# where no user namespace can be made: in a user namespace whose limit of
# user namespaces below it is 0. Its status is the command's. Run as root.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chown 65534:65534 "$home"
# Every id below 65536 stays itself, so files keep their owners.
# shellcheck disable=SC2016  # expanded by the inner shell
unshare --user --map-users=0,0,65536 --map-groups=0,0,65536 -- sh -c '
  echo 0 >/proc/sys/user/max_user_namespaces
  home=$1
  shift
  exec setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$home" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home" "$@"' sh "$home" "$@"
