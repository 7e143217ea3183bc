#!/usr/bin/env bash
# Replays a fuzz target's committed corpus and fuzzes on from it for a few
# seconds. New inputs go to a scratch folder, never into the corpus; a
# failing input is kept in the build folder and named in the output.
# Usage: run_fuzzer.sh TARGET CORPUS SECONDS [LIBFUZZER-OPTION...]
set -euo pipefail
target=$1 corpus=$2 seconds=$3
shift 3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=$(dirname "$target")/artifacts/$(basename "$target")
mkdir -p "$artifacts"

# -runs=0 runs every input of the corpus once and stops.
"$target" -runs=0 "$corpus"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$@" "$scratch" "$corpus"
