#!/usr/bin/env bash
# Runs the app against the demo portal: starts the portal, waits until it
# answers, runs the app on it, and stops the portal when the app ends (its
# window closed, Quit, or a signal to this script, which is passed on).
# Exits with the app's status.
#   demo/run_demo.sh FOLDER    (FOLDER holds kestrova-demo and kestrova-demo-portal)
set -euo pipefail

folder=${1:?usage: $0 FOLDER, the demo folder of a build}
for program in kestrova-demo kestrova-demo-portal; do
  [[ -x $folder/$program ]] || { echo "run_demo: no $folder/$program; build it first" >&2; exit 2; }
done

work=$(mktemp -d)
portal_pid=
app_pid=
stop() {
  local pid
  for pid in $app_pid $portal_pid; do
    if kill "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap stop EXIT

# The portal writes its login address to the pipe once it answers. Opened
# for reading and writing, so that the open does not wait for the portal.
mkfifo "$work/login"
exec 3<>"$work/login"
"$folder/kestrova-demo-portal" >&3 &
portal_pid=$!
login=
for ((second = 0; second < 30; ++second)); do
  read -r -t 1 -u 3 login && break
  kill -0 "$portal_pid" 2>/dev/null || break
done
if [[ -z $login ]]; then
  echo "run_demo: the demo portal did not start" >&2
  exit 1
fi
echo "run_demo: the demo portal is at $login"

"$folder/kestrova-demo" "$login" &
app_pid=$!
# A signal to this script goes to the app, which ends by it; its trap
# interrupts the wait, which is taken up again until the app has ended.
trap 'kill -TERM "$app_pid" 2>/dev/null' TERM INT HUP
status=0
wait "$app_pid" || status=$?
while kill -0 "$app_pid" 2>/dev/null; do
  status=0
  wait "$app_pid" || status=$?
done
app_pid=
exit "$status"
