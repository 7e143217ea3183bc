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
# Local pages' messages whose payload opens a level or more past the cap of
# 128 (the message object is the first) and leaves one level unclosed, as
# the unit tests' unclosed cases do: without the cap each is merely cut
# short, and one more "]" makes it whole. Many of them, all kept, so that the
# fuzzer spends its time near the cap rather than on what it finds elsewhere.
for extra in $(seq 0 299); do
  payload=$(printf '[%.0s' $(seq $((128 + extra))))$(printf ']%.0s' $(seq $((127 + extra))))
  printf '\001{"cmd":"plugin:app|version","callback":%d,"error":2,"payload":%s,"__KESTROVA_INVOKE_KEY__":"k"}' \
    "$extra" "$payload" >"$work/seeds/$extra"
done

status=0
"$target" -max_total_time="$seconds" -timeout=10 -len_control=0 -keep_seed=1 -prefer_small=0 \
  -dict="$(dirname "$0")/json.dict" -artifact_prefix="$work/found/" "$work/seeds" >"$work/log" 2>&1 || status=$?
if ((status == 0)); then
  echo "the planted fault was not found in ${seconds}s" >&2
  exit 1
fi
if ! grep -q "property failed: JSON nested deeper than the cap is refused for its depth" "$work/log"; then
  echo "the planted build failed, but not on the depth property:" >&2
  tail -n 40 "$work/log" >&2
  exit 1
fi
grep -E "^#[0-9]+|property failed|Test unit written" "$work/log" | tail -n 4
echo "planted fault found"
