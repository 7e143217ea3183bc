#!/usr/bin/env bash
# Runs a command as an unprivileged user (nobody, as_nobody.sh) where no
# user namespace can be made: in a user namespace whose limit of user
# namespaces below it is 0. Its status is the command's. Run as root. Where
# that namespace cannot be made, or nobody cannot be switched to, it says so
# in one line and exits 77, the tests' "skipped".
#   --root  the command runs as root of that namespace instead: a machine
#           without user namespaces, for the test of these scripts
set -euo pipefail
here=$(dirname "$0")

if [[ ${1:-} == --mapped ]]; then
  # Run anew as root of the namespace, with its capabilities: set the limit
  # and become nobody, or stay root.
  as=$2
  shift 2
  echo 0 >/proc/sys/user/max_user_namespaces
  [[ $as == root ]] || exec bash "$here/as_nobody.sh" "$@"
  exec "$@"
fi

as=nobody
[[ ${1:-} != --root ]] || { as=root; shift; }
[[ $as == root ]] || bash "$here/as_nobody.sh" --check
if ! error=$(unshare --user true 2>&1); then
  echo "skipped: no user namespace can be made here ($error), and the simulation of a user without" \
    "them runs in one; run the tests outside a chroot or a container that forbids them, with" \
    "user.max_user_namespaces above 0 (sysctl)" >&2
  exit 77
fi

# The child says its process id once in its namespace, then waits until its
# ids are mapped: over the pipes of a coprocess, so that where either side
# ends early the other reads an end of file instead of waiting. Fds 3 and 4
# carry this script's standard input and output to the command.
exec 3<&0 4>&1
# shellcheck disable=SC2016  # expanded by the inner shell
coproc unshare --user -- sh -c 'echo $$ && read -r _ && exec "$@" <&3 >&4 3<&- 4>&-' sh "$0" --mapped "$as" "$@"
child=$COPROC_PID
exec 3<&- 4>&- {from_child}<&"${COPROC[0]}" {to_child}>&"${COPROC[1]}"
# Nothing read: unshare failed, and said why.
read -r pid <&"$from_child" || exit 1
# Every id below 65536 stays itself, so files keep their owners. Written
# here, by root outside, as unshare's own mapping options need newuidmap
# before util-linux 2.39.
echo "0 0 65536" >"/proc/$pid/uid_map"
echo "0 0 65536" >"/proc/$pid/gid_map"
echo >&"$to_child"
exec {from_child}<&- {to_child}>&-
wait "$child"
