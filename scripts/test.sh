#!/usr/bin/env bash
# Sets up, builds and runs every test, in three parts: "main", the normal
# build (a warning in our own code fails it) with the unit, end-to-end,
# packaging and script tests; "sanitizers", the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer; "fuzz", the fuzz targets,
# built with clang (warnings fail it too): each replays its corpus and fuzzes
# on for a few seconds, and a planted fault must be found. With no argument
# it runs all three; name parts to run only those.
# KESTROVA_BUILD_SUFFIX is added to the build folders' names
# (scripts/debian-root.sh sets it, so a root's builds never mix with the
# machine's).
set -euo pipefail
cd "$(dirname "$0")/.."

parts=("$@")
((${#parts[@]})) || parts=(main sanitizers fuzz)
for part in "${parts[@]}"; do
  [[ $part =~ ^(main|sanitizers|fuzz)$ ]] || { echo "usage: $0 [main|sanitizers|fuzz]..." >&2; exit 2; }
done

bash scripts/setup.sh
jobs=$(nproc)
suffix=${KESTROVA_BUILD_SUFFIX:-}

# tests DIR [ARG...]: ctest in build folder DIR. ctest shows no output of a
# skipped test, so each line that says why one was ("skipped: ...") follows,
# with the test's name.
tests() {
  local dir=$1 status=0
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" || status=$?
  local log=$dir/Testing/Temporary/LastTest.log
  [[ ! -f $log ]] || awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 } /skipped: / { print name ": " $0 }' "$log"
  return "$status"
}

main() {
  cmake -S . -B "build$suffix" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_WARNINGS_AS_ERRORS=ON
  cmake --build "build$suffix" -j "$jobs"
  tests "build$suffix"
}

sanitizers() {
  cmake -S . -B "build-asan$suffix" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVA_SANITIZE=ON \
    -DKESTROVA_BUILD_BENCHMARKS=OFF -DKESTROVA_BUILD_E2E=OFF -DKESTROVA_BUILD_DEMO=OFF
  cmake --build "build-asan$suffix" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    tests "build-asan$suffix" -L unit
}

fuzz() {
  CC=clang CXX=clang++ cmake -S . -B "build-fuzz$suffix" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTROVA_BUILD_FUZZERS=ON -DKESTROVA_BUILD_TESTS=OFF -DKESTROVA_BUILD_BENCHMARKS=OFF \
    -DKESTROVA_BUILD_DEMO=OFF -DKESTROVA_WARNINGS_AS_ERRORS=ON
  cmake --build "build-fuzz$suffix" -j "$jobs" --target fuzzers
  tests "build-fuzz$suffix" -L fuzz
}

for part in "${parts[@]}"; do "$part"; done
