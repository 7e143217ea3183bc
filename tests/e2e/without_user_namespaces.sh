#!/usr/bin/env bash
# Runs a command as an unprivileged user (nobody, as_nobody.sh) where no
# user namespace can be made: in a user namespace whose limit of user
# namespaces below it is 0. Its status is the command's. Run as root.
set -euo pipefail

if [[ ${1:-} == --mapped ]]; then
  # Run anew as root of the namespace, with its capabilities: set the limit
  # and become nobody.
  shift
  echo 0 >/proc/sys/user/max_user_namespaces
  exec bash "$(dirname "$0")/as_nobody.sh" "$@"
fi

sync=$(mktemp -d)
trap 'rm -rf "$sync"' EXIT
# Root's own: the child opens them before its ids are mapped.
mkfifo "$sync/entered" "$sync/mapped"
# shellcheck disable=SC2016  # expanded by the inner shell
unshare --user -- sh -c 'echo >"$1/entered" && read -r _ <"$1/mapped" && shift && exec "$@"' \
  sh "$sync" "$0" --mapped "$@" &
child=$!
read -r _ <"$sync/entered"
# Every id below 65536 stays itself, so files keep their owners. Written
# here, by root outside, as unshare's own mapping options need newuidmap
# before util-linux 2.39.
echo "0 0 65536" >"/proc/$child/uid_map"
echo "0 0 65536" >"/proc/$child/gid_map"
echo >"$sync/mapped"
wait "$child"
