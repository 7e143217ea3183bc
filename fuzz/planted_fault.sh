#!/usr/bin/env bash
# Shows that the fuzzing can fail: the script-message target built without
# the parser's depth cap must, from messages at the cap, find one nested
# deeper within SECONDS, and fail on that property and no other.
# Usage: planted_fault.sh PLANTED_TARGET SECONDS
set -euo pipefail
target=$1 seconds=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/seeds" "$work/found"
# A local page's message whose payload reaches the cap of 128 levels (the
# message object is the first), as the unit tests' table has it.
payload=$(printf '[%.0s' $(seq 127))$(printf ']%.0s' $(seq 127))
printf '\001{"cmd":"plugin:app|version","callback":1,"error":2,"payload":%s,"__KESTROVA_INVOKE_KEY__":"k"}' \
  "$payload" >"$work/seeds/at-the-cap"

status=0
"$target" -max_total_time="$seconds" -timeout=10 -dict="$(dirname "$0")/json.dict" \
  -artifact_prefix="$work/found/" "$work/seeds" >"$work/log" 2>&1 || status=$?
if ((status == 0)); then
  echo "the planted fault was not found in ${seconds}s" >&2
  exit 1
fi
if ! grep -q "property failed: the message nests no deeper than the cap" "$work/log"; then
  echo "the planted build failed, but not on the depth property:" >&2
  tail -n 40 "$work/log" >&2
  exit 1
fi
grep -E "^#[0-9]+|property failed|Test unit written" "$work/log" | tail -n 4
echo "planted fault found"
