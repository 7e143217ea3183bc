#!/usr/bin/env bash
# Checks the macOS side of the project as far as a Linux machine can. No Mac
# and no macOS SDK take part and nothing is built or run: the sources are
# compiled against stand-in headers. tools/macos-check/README.md says what
# this proves and what it cannot.
#   1. The macOS backend (src/shell/mac/*.mm) compiles as Objective-C++ with
#      ARC against GNUstep's AppKit and Foundation and our WebKit stand-in,
#      then again for a macOS target, where a newer API used without
#      @available is an error.
#   2. The platform-neutral sources compile with clang and libc++ against a
#      model of macOS's C library.
#   3. Fixtures that must fail do fail, each for its own reason.
#   4. The APPLE build configures: it compiles every backend source and no
#      GTK, makes the bundle with its icon, signs it with the entitlements
#      and the hardened runtime when given an identity, and has only the
#      unit tests.
#   5. The bundle's Info.plist, as CMake fills it, and its entitlements
#      lint; icons/icon.icns is well formed. Broken copies of each are
#      rejected.
# shellcheck disable=SC2034  # the flag arrays are read through namerefs
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --macos-check

check_dir=tools/macos-check
work=${KESTROVA_MACOS_CHECK_DIR:-build-macos-check}
minimum=$(sed -n 's/^set(KESTROVA_MINIMUM_MACOS "\(.*\)")$/\1/p' cmake/identity.cmake)
jobs=$(nproc)
failures=0
rm -rf "$work"
mkdir -p "$work/gnustep/objc" "$work/logs"

fail() {
  echo "check-macos: $*" >&2
  exit 1
}
[[ -n $minimum ]] || fail "no KESTROVA_MINIMUM_MACOS in cmake/identity.cmake"

steps=0
step() {
  steps=$((steps + 1))
  step_start=$SECONDS
  echo "== $*"
}
step_done() { echo "   ($((SECONDS - step_start)) s)"; }

# The include folders clang searches on Linux, in order. The macOS passes
# switch the target and give them back by hand.
include_dirs() {
  clang++ "$@" -x c++ -E -v - </dev/null 2>&1 |
    sed -n '/<\.\.\.> search starts here/,/End of search list/p' | sed -n 's/^ //p'
}
as_isystem() { while IFS= read -r dir; do printf '%s\n' -isystem "$dir"; done; }
mapfile -t libstdcxx_includes < <(include_dirs | as_isystem)
mapfile -t libcxx_includes < <(include_dirs -stdlib=libc++ | as_isystem)

# GCC's Objective-C runtime headers, which Debian's GNUstep is built on. Its
# objc/runtime.h reads an id's class pointer directly, which ARC refuses: the
# check uses a copy with a bridged cast, whose quoted includes become
# <objc/...> so that it still finds its neighbours.
gcc_runtime=$(gcc -print-file-name=include/objc/runtime.h)
[[ -f $gcc_runtime ]] || fail "GCC's Objective-C runtime headers are missing"
gcc_include=${gcc_runtime%/objc/runtime.h}
sed -e 's/return object->class_pointer;/return ((__bridge struct objc_object *)object)->class_pointer;/' \
  -e 's/#include "\([a-z-]*\.h\)"/#include <objc\/\1>/' "$gcc_runtime" >"$work/gnustep/objc/runtime.h"
grep -q '__bridge struct objc_object' "$work/gnustep/objc/runtime.h" ||
  fail "$gcc_runtime changed: the copy for ARC no longer applies"

# The build as CMake configures it for macOS: Darwin as the system, clang
# aimed at the oldest macOS, and Debian's libraries standing in for the ones
# a Mac build finds (only their headers are used; nothing is compiled or
# linked here, so the compiler and thread probes are answered by hand). Its
# generated headers (the portal's address, the identity) serve the passes,
# and its Info.plist is the one the bundle gets. It is given a signing
# identity, whose codesign command is then looked at, never run.
apple=$work/apple-build
apple_target=x86_64-apple-macos$minimum
if ! cmake -S . -B "$apple" -G Ninja -Wno-dev -DCMAKE_SYSTEM_NAME=Darwin \
  -DCMAKE_C_COMPILER=/usr/bin/clang -DCMAKE_CXX_COMPILER=/usr/bin/clang++ -DCMAKE_OBJCXX_COMPILER=/usr/bin/clang++ \
  -DCMAKE_C_COMPILER_TARGET="$apple_target" -DCMAKE_CXX_COMPILER_TARGET="$apple_target" \
  -DCMAKE_OBJCXX_COMPILER_TARGET="$apple_target" \
  -DCMAKE_C_COMPILER_WORKS=ON -DCMAKE_CXX_COMPILER_WORKS=ON -DCMAKE_OBJCXX_COMPILER_WORKS=ON \
  -DCMAKE_INSTALL_NAME_TOOL=/bin/true -DCMAKE_HAVE_LIBC_PTHREAD=1 \
  -DCMAKE_LIBRARY_ARCHITECTURE="$(clang -print-multiarch)" -DCMAKE_FIND_LIBRARY_SUFFIXES=".so;.a" \
  -DKESTROVA_CODESIGN_IDENTITY="Developer ID Application: macOS check" \
  >"$work/logs/apple-configure.log" 2>&1; then
  cat "$work/logs/apple-configure.log" >&2
  fail "the APPLE build does not configure"
fi
generated_includes=(-I"$apple/src/app/generated" -I"$apple/src/settings/generated")
product=$(sed -n 's/^set(KESTROVA_PRODUCT_NAME "\(.*\)")$/\1/p' cmake/identity.cmake)
# In a build folder.
bundle=src/app/$product.app
entitlements=src/shell/mac/entitlements.plist

# The passes' flags, arrays that compile and expect take by name.
objc_flags=(
  -x objective-c++ -std=c++20 -fsyntax-only
  -fobjc-arc -fblocks -fobjc-exceptions -fconstant-string-class=NSConstantString
  -DGNUSTEP -DGNUSTEP_BASE_LIBRARY=1 -DGNU_GUI_LIBRARY=1 -DGNU_RUNTIME=1
  -Wall -Wextra -Wno-unused-parameter -Werror
  -include "$check_dir/gnustep/prelude.h"
  -isystem "$check_dir/gnustep" -isystem "$check_dir/sdk" -isystem "$work/gnustep"
  -isystem /usr/include/GNUstep
  -Isrc
)
gnustep_pass=("${objc_flags[@]}" -fobjc-runtime=gnustep-2.0 -idirafter "$gcc_include")
# GNUstep's headers take Apple-only branches under __APPLE__ and __MACH__;
# the Apple target's __nonnull clashes with glibc's; libstdc++ needs glibc's
# GNU extensions, which clang predefines only for Linux targets.
macos_pass=(
  "${objc_flags[@]}" -target "x86_64-apple-macos$minimum" -fobjc-runtime="macosx-$minimum"
  -U__APPLE__ -U__MACH__ -U__nonnull -D_GNU_SOURCE
  -nostdinc -nostdinc++ "${libstdcxx_includes[@]}" -idirafter "$gcc_include"
  -Werror=unguarded-availability -Werror=unguarded-availability-new
)
# glibc limited to POSIX and XSI, with what the model adds of macOS's libc.
neutral_pass=(
  -x c++ -std=c++20 -fsyntax-only -target "x86_64-apple-macos$minimum"
  -U__nonnull -D_XOPEN_SOURCE=700
  -nostdinc -nostdinc++ -isystem "$check_dir/darwin" "${libcxx_includes[@]}"
  -include "$check_dir/darwin/libc.h"
  -Werror=unguarded-availability -Werror=unguarded-availability-new
  -Isrc "${generated_includes[@]}"
)
linux_pass=(-x c++ -std=c++20 -fsyntax-only)

# compile NAME FLAGS FILE...: compiles each file with the flags (the name of
# an array), $jobs at a time; shows the diagnostics of every file that has
# any and fails if one does not compile.
compile() {
  local name=$1
  local -n flags=$2
  shift 2
  local logs="$work/logs/$name" rsp="$work/$name.rsp"
  mkdir -p "$logs"
  printf '"%s"\n' "${flags[@]}" >"$rsp"
  # shellcheck disable=SC2016
  printf '%s\0' "$@" | xargs -0 -n1 -P "$jobs" bash -c \
    'clang++ "@$1" "$3" >"$2/${3//\//_}.log" 2>&1 || echo "$3" >>"$2/failed"' _ "$rsp" "$logs"
  local file
  for file in "$@"; do
    [[ -s $logs/${file//\//_}.log ]] && { echo "--- $file"; cat "$logs/${file//\//_}.log"; }
  done
  if [[ -s $logs/failed ]]; then
    echo "   does not compile: $(sort "$logs/failed" | tr '\n' ' ')"
    return 1
  fi
  echo "   $# files compile"
}

# expect NAME FLAGS FILE accepted|rejected: a fixture's verdict. A rejected
# fixture must fail with each of its "check-expects:" lines, so it cannot
# fail for another reason, such as a broken setup.
expect() {
  local name=$1
  local -n flags=$2
  local file=$3 verdict=$4 status=accepted expected log
  log="$work/logs/fixture-$name-${file##*/}.log"
  clang++ "${flags[@]}" "$file" >"$log" 2>&1 || status=rejected
  if [[ $status != "$verdict" ]]; then
    echo "   self-test: the $name pass $status $file; it must be $verdict"
    cat "$log"
    return 1
  fi
  if [[ $verdict == rejected ]]; then
    while IFS= read -r expected; do
      if ! grep -qF -- "$expected" "$log"; then
        echo "   self-test: the $name pass rejected $file, but not for: $expected"
        cat "$log"
        return 1
      fi
    done < <(sed -n 's|^// check-expects: ||p' "$file")
  fi
  echo "   $file: $status by the $name pass, as it must be"
}

mapfile -t backend_sources < <(find src/shell/mac -name '*.mm' | sort)
mapfile -t neutral_sources < <(
  find src/core src/settings src/assets src/opener src/menu src/app -name '*.cpp'
  find src/shell src/shell/bridge src/shell/bridge/commands -maxdepth 1 -name '*.cpp'
)
mapfile -t neutral_sources < <(printf '%s\n' "${neutral_sources[@]}" | sort -u)
((${#backend_sources[@]})) || fail "no macOS backend sources in src/shell/mac"

total_start=$SECONDS

step "macOS backend against GNUstep's AppKit and Foundation (clang, Objective-C++, ARC)"
compile gnustep gnustep_pass "${backend_sources[@]}" || failures=$((failures + 1))
step_done

step "macOS backend for x86_64-apple-macos$minimum: newer APIs only behind @available"
compile macos macos_pass "${backend_sources[@]}" || failures=$((failures + 1))
step_done

# apple_build_faults DIR: what is wrong with the APPLE build configured in
# DIR, a line each; fails when anything is.
apple_build_faults() {
  local dir=$1 faults=0 file compiled with_gtk signing all_tests unit_tests
  compiled=$(python3 -c 'import json, os, sys
for entry in json.load(open(sys.argv[1])):
    print(os.path.relpath(entry["file"]), *entry["command"].split())' "$dir/compile_commands.json")
  if ! diff -q <(awk '$1 ~ /\.mm$/ {print $1}' <<<"$compiled" | sort) \
    <(printf '%s\n' "${backend_sources[@]}") >/dev/null; then
    echo "   it does not compile exactly the .mm files of src/shell/mac"
    faults=1
  fi
  # gtk matches webkit2gtk too.
  with_gtk=$({ grep gtk <<<"$compiled" || true; } | cut -d' ' -f1 | sort -u | head -3 | tr '\n' ' ')
  if [[ -n $with_gtk ]]; then
    echo "   it compiles with GTK or WebKitGTK: $with_gtk"
    faults=1
  fi
  for file in "Contents/MacOS/$product" Contents/Resources/icon.icns; do
    grep -q "^build $bundle/$file:" "$dir/build.ninja" || {
      echo "   the bundle gets no $file"
      faults=1
    }
  done
  # After the link, the bundle is signed with the hardened runtime, a secure
  # timestamp and the entitlements file.
  signing=$(awk -v link="build $bundle/Contents/MacOS/$product:" 'index($0, link) == 1 { on = 1; next }
    on && /^$/ { exit }
    on && /^  POST_BUILD = / { print }' "$dir/build.ninja")
  if [[ $signing != *"codesign --force --options runtime --timestamp --entitlements $PWD/$entitlements --sign "*"/$bundle" ]]; then
    echo "   the bundle is not signed with the hardened runtime and $entitlements"
    faults=1
  fi
  all_tests=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
  unit_tests=$(ctest --test-dir "$dir" -N -L unit | sed -n 's/^Total Tests: //p')
  if ((all_tests == 0 || all_tests != unit_tests)); then
    echo "   it has $all_tests tests, $unit_tests of them unit tests; it must have the unit tests only"
    faults=1
  fi
  ((faults == 0))
}

step "the APPLE build: every macOS backend source, no GTK, the bundle and its signing, only the unit tests"
if apple_build_faults "$apple"; then
  echo "   ${#backend_sources[@]} backend sources, no GTK, $product.app with its icon, signed"
  # Self-test: a copy with a fault of each kind planted must show all five.
  broken=$work/apple-build-broken
  rm -rf "$broken" && cp -r "$apple" "$broken"
  python3 - "$broken/compile_commands.json" <<'PLANT'
import json, sys
entries = json.load(open(sys.argv[1]))
backend = [e for e in entries if e["file"].endswith(".mm")]
entries.remove(backend[0])
backend[1]["command"] += " -isystem /usr/include/gtk-3.0"
json.dump(entries, open(sys.argv[1], "w"))
PLANT
  sed -i '/^build .*icon\.icns:/d; s/ --options runtime / /' "$broken/build.ninja"
  echo 'add_test(linux_only "true")' >>"$broken/CTestTestfile.cmake"
  faults=$(apple_build_faults "$broken") && faults=
  for fault in "exactly the .mm files" "GTK or WebKitGTK" "icon.icns" "hardened runtime" "unit tests only"; do
    [[ $faults == *"$fault"* ]] || {
      echo "   self-test: a planted fault was not told apart: $fault"
      failures=$((failures + 1))
    }
  done
else
  failures=$((failures + 1))
fi
step_done

step "neutral sources with libc++ against the model of macOS's C library"
compile neutral neutral_pass "${neutral_sources[@]}" || failures=$((failures + 1))
step_done

step "self-test: fixtures the check must reject"
fixtures=$check_dir/fixtures
fixture_failed=0
for fixture in \
  "gnustep gnustep_pass $fixtures/type_error.mm rejected" \
  "macos macos_pass $fixtures/type_error.mm rejected" \
  "gnustep gnustep_pass $fixtures/unguarded_api.mm accepted" \
  "macos macos_pass $fixtures/unguarded_api.mm rejected" \
  "linux linux_pass $fixtures/glibc_only.cpp accepted" \
  "neutral neutral_pass $fixtures/glibc_only.cpp rejected"; do
  # shellcheck disable=SC2086
  expect $fixture || fixture_failed=1
done
failures=$((failures + fixture_failed))
step_done

step "Info.plist: as CMake fills it for the bundle, linted with plistutil"
python3 "$check_dir/check_plist.py" info "$apple/$bundle/Contents/Info.plist" --minimum "$minimum" --icons icons \
  --self-test || failures=$((failures + 1))
step_done

step "$entitlements: linted with plistutil, the camera and the microphone granted"
python3 "$check_dir/check_plist.py" entitlements "$entitlements" --self-test || failures=$((failures + 1))
step_done

step "icons/icon.icns: structure and images"
python3 "$check_dir/check_icns.py" icons/icon.icns --self-test || failures=$((failures + 1))
step_done

echo "== macOS check: $((SECONDS - total_start)) s, ${#backend_sources[@]} backend and" \
  "${#neutral_sources[@]} neutral sources; compiled against stand-in headers, never built or run on a Mac"
echo "macos-check: $((steps - failures)) passed, $failures failed"
((failures == 0))
