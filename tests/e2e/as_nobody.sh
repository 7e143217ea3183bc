#!/usr/bin/env bash
# Runs a command as an unprivileged user (nobody) with a home of its own,
# removed afterwards. Its status is the command's. A program named by a path
# runs from a copy in a folder nobody may read, so a build tree closed to
# nobody (a clone in root's home) serves all the same and keeps its own
# modes; the app loads nothing else from the build tree. The session's buses
# are root's, closed to nobody (the accessibility bus is found through the X
# display): none is used. Run as root, of the machine or of a user namespace.
# Where it cannot switch to nobody (not root, no setpriv, no uid 65534 in this
# user namespace) it says so in one line and exits 77, the tests' "skipped";
# --check does only that.
set -euo pipefail

become_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
((EUID == 0)) || { echo "skipped: running a program as nobody needs root; run the tests as root" >&2; exit 77; }
command -v setpriv >/dev/null ||
  { echo "skipped: setpriv, which runs a program as nobody, is missing; install util-linux" >&2; exit 77; }
if ! error=$("${become_nobody[@]}" true 2>&1); then
  echo "skipped: setpriv cannot switch to nobody (uid 65534) here ($error); run the tests as root of the" \
    "machine, or of a user namespace that maps uid 65534" >&2
  exit 77
fi
[[ ${1:-} != --check ]] || exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
home=$work/home
mkdir "$home"
chown 65534:65534 "$home"
program=$1
shift
if [[ $program == */* ]]; then
  mkdir "$work/bin"
  cp -- "$program" "$work/bin/"
  program=$work/bin/${program##*/}
fi
cd "$home"
status=0
"${become_nobody[@]}" env -u DBUS_SESSION_BUS_ADDRESS NO_AT_BRIDGE=1 \
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
  XDG_RUNTIME_DIR="$home" "$program" "$@" || status=$?
exit "$status"
