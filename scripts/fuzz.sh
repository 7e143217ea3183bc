#!/usr/bin/env bash
# Fuzzes each target (or the ones named) for SECONDS, from its committed
# corpus and fresh seeds (fuzz/seeds.py), then merges what it found into
# fuzz/corpus/<target>, minimised: the inputs that together reach all the
# coverage, and no others. Failing inputs are kept in build-fuzz/artifacts.
# Usage: scripts/fuzz.sh SECONDS [TARGET...]
#   KESTROVA_WPT_URL_DATA=path/to/urltestdata.json seeds the URL parser when
#   the repository holds no copy of the conformance data.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(url_parser_fuzzer command_key_fuzzer local_content_fuzzer page_scripts_fuzzer
           request_scheme_fuzzer script_message_fuzzer)
fi

bash scripts/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTROVA_BUILD_FUZZERS=ON -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzzers

status=0
for target in "${targets[@]}"; do
  binary=build-fuzz/fuzz/$target
  corpus=fuzz/corpus/$target
  work=$(mktemp -d)
  mkdir -p "$corpus" "$work/new" "$work/merged" "build-fuzz/artifacts/$target"
  python3 fuzz/seeds.py "$target" "$work/seeds"
  options=()
  [[ $target =~ request_scheme|script_message ]] && options+=(-dict=fuzz/json.dict)
  echo "== $target: ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/artifacts/$target/" "${options[@]}" "$work/new" "$corpus" "$work/seeds" \
      2>"$work/log"; then
    echo "$target FAILED; the input is in build-fuzz/artifacts/$target" >&2
    status=1
  fi
  grep -E "^stat::|^Done|property failed|ERROR:" "$work/log" || true
  "$binary" -merge=1 "$work/merged" "$corpus" "$work/new" "$work/seeds" 2>/dev/null
  rm -rf "$corpus"
  mv "$work/merged" "$corpus"
  echo "$target corpus: $(ls "$corpus" | wc -l) inputs, $(du -sk "$corpus" | cut -f1) KiB"
  rm -rf "$work"
done
exit "$status"
