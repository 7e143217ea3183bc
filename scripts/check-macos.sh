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
#      GTK, makes the bundle with its icon, links no shared library from
#      outside the system, checks after each link what the app loads and
#      then signs it, links the Network framework weakly (10.13 lacks it),
#      and has only the unit tests. A package manager's
#      shared ICU is refused by the configure.
#   5. What the build runs after the link, run on stand-in Mach-O bundles:
#      a library loaded from outside the bundle fails the build before
#      anything is signed; the bundle is signed inside out (its library,
#      then the bundle with the hardened runtime and the entitlements),
#      never with --deep.
#   6. The notarisation script's steps, in a dry run, in their order.
#   7. The bundle's Info.plist, as CMake fills it, and its entitlements
#      lint; icons/icon.icns is well formed. Broken copies of each are
#      rejected.
# Each check of a verdict is shown failing on a planted fault.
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
# Absolute: the build's own commands run in its folders.
work=$(cd "$work" && pwd)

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

# LLVM's Mach-O linker and otool, which link and read the stand-in bundles.
llvm_bin=$(dirname "$(readlink -f "$(command -v clang)")")
for tool in ld64.lld llvm-otool; do
  [[ -x $llvm_bin/$tool ]] || fail "no $tool beside clang in $llvm_bin (Debian's lld and llvm)"
done

# The build as CMake configures it for macOS: Darwin as the system, clang
# aimed at the oldest macOS, and Debian's static libraries standing in for
# the static ones a Mac build links (their headers serve the passes; nothing
# is compiled or linked, so the compiler and thread probes are answered by
# hand). Its generated headers (the portal's address, the identity) serve
# the passes, and its Info.plist is the one the bundle gets. It is given a
# signing identity; its codesign and otool are a recorder and LLVM's otool,
# and what it runs after the link is run on stand-in bundles.
apple=$work/apple-build
apple_target=x86_64-apple-macos$minimum
identity="Developer ID Application: macOS check"
# configure_apple DIR ARG...: configures the APPLE build in DIR, its output
# in logs/<DIR's name>-configure.log.
configure_apple() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -Wno-dev -DCMAKE_SYSTEM_NAME=Darwin \
    -DCMAKE_C_COMPILER=/usr/bin/clang -DCMAKE_CXX_COMPILER=/usr/bin/clang++ -DCMAKE_OBJCXX_COMPILER=/usr/bin/clang++ \
    -DCMAKE_C_COMPILER_TARGET="$apple_target" -DCMAKE_CXX_COMPILER_TARGET="$apple_target" \
    -DCMAKE_OBJCXX_COMPILER_TARGET="$apple_target" \
    -DCMAKE_C_COMPILER_WORKS=ON -DCMAKE_CXX_COMPILER_WORKS=ON -DCMAKE_OBJCXX_COMPILER_WORKS=ON \
    -DCMAKE_INSTALL_NAME_TOOL=/bin/true -DCMAKE_HAVE_LIBC_PTHREAD=1 \
    -DCMAKE_LIBRARY_ARCHITECTURE="$(clang -print-multiarch)" \
    -DKESTROVA_OTOOL="$llvm_bin/llvm-otool" -DKESTROVA_CODESIGN="$PWD/$check_dir/record-codesign" \
    -DKESTROVA_CODESIGN_IDENTITY="$identity" "$@" >"$work/logs/${dir##*/}-configure.log" 2>&1
}
if ! configure_apple "$apple" -DCMAKE_PROJECT_INCLUDE="$PWD/$check_dir/static_libraries.cmake"; then
  cat "$work/logs/apple-build-configure.log" >&2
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

# told_apart FAULTS FAULT...: whether each FAULT is among FAULTS, the lines
# a check gave for a copy with faults planted; says which is not.
told_apart() {
  local faults=$1 fault missed=0
  shift
  for fault in "$@"; do
    [[ $faults == *"$fault"* ]] && continue
    echo "   self-test: a planted fault was not told apart: $fault"
    missed=1
  done
  ((missed == 0))
}

# app_link DIR VARIABLE: the value of VARIABLE (POST_BUILD, LINK_LIBRARIES)
# on the edge of DIR's build.ninja that links the app.
app_link() {
  awk -v link="build $bundle/Contents/MacOS/$product:" -v variable="  $2 = " 'index($0, link) == 1 { on = 1; next }
    on && /^$/ { exit }
    on && index($0, variable) == 1 { print substr($0, length(variable) + 1) }' "$1/build.ninja"
}

# apple_build_faults DIR: what is wrong with the APPLE build configured in
# DIR, a line each; fails when anything is.
apple_build_faults() {
  local dir=$1 faults=0 file compiled with_gtk after_link shared all_tests unit_tests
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
  # After the link, what the app loads is checked, then the bundle signed
  # with the identity and the entitlements (how: the stand-in bundles' step).
  after_link=$(app_link "$dir" POST_BUILD)
  if [[ $after_link != *" -P $PWD/cmake/bundle_dependencies.cmake && "*"\"-DIDENTITY=$identity\""*" -DENTITLEMENTS=$PWD/$entitlements -P $PWD/cmake/sign_bundle.cmake" ]]; then
    echo "   after the link, the bundle is not checked for what it loads, then signed with $entitlements"
    faults=1
  fi
  # The Network framework is newer than the oldest macOS the app runs on,
  # which would not start it with the framework linked strongly.
  if [[ $(app_link "$dir" LINK_LIBRARIES) != *"-weak_framework -Xlinker Network "* ]]; then
    echo "   the app does not link the Network framework weakly, which macOS $minimum lacks"
    faults=1
  fi
  # Static libraries and frameworks only: the SDK's own shared libraries
  # (text stubs) are not among the stand-ins.
  shared=$(app_link "$dir" LINK_LIBRARIES | tr ' ' '\n' | grep -E '/[^/]+\.(dylib|tbd|so)(\.[0-9.]+)?$' | head -3 |
    tr '\n' ' ' || true)
  if [[ -n $shared ]]; then
    echo "   the app links shared libraries from outside the system: $shared"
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

step "the APPLE build: every macOS backend source, no GTK, the bundle, its link and signing, only the unit tests"
if apple_build_faults "$apple"; then
  echo "   ${#backend_sources[@]} backend sources, no GTK, $product.app with its icon, static libraries," \
    "checked and signed after the link"
  # Self-test: a copy with a fault of each kind planted must show all seven.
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
  # No check before signing, and a package manager's ICU in the link.
  sed -i -e '/^build .*icon\.icns:/d' -e 's| -P [^ ]*/bundle_dependencies.cmake | -P /dev/null |' \
    -e "\\|^build $bundle/Contents/MacOS/$product:|,/^\$/ s|^  LINK_LIBRARIES = .*|& /opt/homebrew/opt/icu4c/lib/libicuuc.77.dylib|" \
    -e "\\|^build $bundle/Contents/MacOS/$product:|,/^\$/ s|-Xlinker -weak_framework -Xlinker Network|-framework Network|" \
    "$broken/build.ninja"
  echo 'add_test(linux_only "true")' >>"$broken/CTestTestfile.cmake"
  faults=$(apple_build_faults "$broken") && faults=
  if told_apart "$faults" "exactly the .mm files" "GTK or WebKitGTK" "icon.icns" "checked for what it loads" \
    "the Network framework weakly" \
    "shared libraries from outside the system: /opt/homebrew/opt/icu4c/lib/libicuuc.77.dylib" "unit tests only"; then
    echo "   planted faults told apart, Homebrew's ICU dylib in the link among them"
  else
    failures=$((failures + 1))
  fi
else
  failures=$((failures + 1))
fi
step_done

# A package manager's ICU, as Homebrew installs it: its pkg-config file and
# shared libraries at their own path, the libraries real Mach-O dylibs whose
# install names are that path. The configure must refuse it.
homebrew=$work/homebrew/opt/icu4c
macho_flags=(-arch x86_64 -platform_version macos "$minimum" "$minimum")
mkdir -p "$homebrew/lib/pkgconfig" "$homebrew/include" "$work/macho"
clang -target "$apple_target" -c "$check_dir/bundle/library.c" -o "$work/macho/library.o"
clang -target "$apple_target" -c "$check_dir/bundle/app.c" -o "$work/macho/app.o"
for library in icuuc icudata; do
  "$llvm_bin/ld64.lld" "${macho_flags[@]}" -dylib -install_name "$homebrew/lib/lib$library.77.dylib" \
    "$work/macho/library.o" "$check_dir/bundle/libSystem.tbd" -o "$homebrew/lib/lib$library.77.dylib"
  ln -sf "lib$library.77.dylib" "$homebrew/lib/lib$library.dylib"
done
cat >"$homebrew/lib/pkgconfig/icu-uc.pc" <<PC
prefix=$homebrew
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: icu-uc
Description: International Components for Unicode: Common and Data libraries
Version: 77.1
Libs: -L\${libdir} -licuuc -licudata
Cflags: -I\${includedir}
PC

step "the APPLE configure refuses a package manager's shared ICU"
if PKG_CONFIG_PATH=$homebrew/lib/pkgconfig configure_apple "$work/apple-build-homebrew"; then
  echo "   self-test: the configure took $homebrew's shared ICU"
  failures=$((failures + 1))
# CMake wraps its messages' lines.
elif ! tr -s ' \n' ' ' <"$work/logs/apple-build-homebrew-configure.log" |
  grep -qF "PkgConfig::ICU links $homebrew/lib/libicuuc.dylib, a shared library from outside the system"; then
  echo "   self-test: the configure failed, but not for $homebrew's shared ICU:"
  cat "$work/logs/apple-build-homebrew-configure.log"
  failures=$((failures + 1))
else
  echo "   refused: PkgConfig::ICU links $homebrew/lib/libicuuc.dylib"
fi
step_done

# What the build runs after linking the app, run on stand-in bundles in the
# APPLE build's place: a Mach-O executable linked against one library, with
# the recorder as codesign.
app_bundle=$apple/$bundle
after_link=$(app_link "$apple" POST_BUILD)
# stand_in_bundle LIBRARY: the executable linked against LIBRARY, a dylib.
stand_in_bundle() {
  "$llvm_bin/ld64.lld" "${macho_flags[@]}" "$work/macho/app.o" "$1" "$check_dir/bundle/libSystem.tbd" \
    -rpath @executable_path/../Frameworks -o "$app_bundle/Contents/MacOS/$product"
}
# run_after_link NAME [COMMANDS]: runs COMMANDS (the build's own by
# default), codesign's calls recorded in logs/codesign-NAME.log and their
# output in logs/after-link-NAME.log.
run_after_link() {
  : >"$work/logs/codesign-$1.log"
  KESTROVA_CODESIGN_LOG=$work/logs/codesign-$1.log bash -c "${2:-$after_link}" >"$work/logs/after-link-$1.log" 2>&1
}
# signing_faults NAME: what is wrong with the codesign calls of run NAME
# for a bundle with one library, a line each; fails when anything is.
signing_faults() {
  local calls faults=0 library=$app_bundle/Contents/Frameworks/libbundled.dylib tab=$'\t'
  mapfile -t calls <"$work/logs/codesign-$1.log"
  if ((${#calls[@]} != 2)) || [[ ${calls[0]} != *"$tab$library" || ${calls[1]} != *"$tab$app_bundle" ]]; then
    echo "   codesign was not called for the library, then for the bundle: $(cut -f1,2 "$work/logs/codesign-$1.log" | tr '\n' ' ')"
    faults=1
  fi
  if grep -q -- --deep "$work/logs/codesign-$1.log"; then
    echo "   codesign was called with --deep"
    faults=1
  fi
  if [[ ${calls[0]:-} != *"--timestamp$tab--sign$tab$identity$tab$library" || ${calls[0]:-} == *--entitlements* ]]; then
    echo "   the library is not signed with the identity and a timestamp, without entitlements: ${calls[0]:-}"
    faults=1
  fi
  if [[ ${calls[1]:-} != *"--timestamp$tab--options${tab}runtime$tab--entitlements$tab$PWD/$entitlements$tab--sign$tab$identity$tab$app_bundle" ]]; then
    echo "   the bundle is not signed with the hardened runtime, a timestamp, $entitlements and the identity: ${calls[1]:-}"
    faults=1
  fi
  ((faults == 0))
}

step "after the link: what the app loads is checked, then the bundle signed inside out (stand-in bundles)"
mkdir -p "$app_bundle/Contents/Frameworks" "$app_bundle/Contents/MacOS"
"$llvm_bin/ld64.lld" "${macho_flags[@]}" -dylib -install_name @rpath/libbundled.dylib "$work/macho/library.o" \
  "$check_dir/bundle/libSystem.tbd" -o "$app_bundle/Contents/Frameworks/libbundled.dylib"
stand_in_bundle "$app_bundle/Contents/Frameworks/libbundled.dylib"
if ! run_after_link sound; then
  echo "   the build fails after linking a bundle that loads its own library and the system's:"
  cat "$work/logs/after-link-sound.log"
  failures=$((failures + 1))
elif signing_faults sound; then
  echo "   $product.app loads its own library and the system's; signed: the library, then the bundle"
  # Self-test: an app that loads Homebrew's ICU fails the build, named,
  # before anything is signed.
  stand_in_bundle "$homebrew/lib/libicuuc.77.dylib"
  if run_after_link homebrew || ! grep -qF "$homebrew/lib/libicuuc.77.dylib" "$work/logs/after-link-homebrew.log" ||
    [[ -s $work/logs/codesign-homebrew.log ]]; then
    echo "   self-test: an app that loads $homebrew/lib/libicuuc.77.dylib was not stopped before signing:"
    cat "$work/logs/after-link-homebrew.log" "$work/logs/codesign-homebrew.log"
    failures=$((failures + 1))
  else
    echo "   planted: an app that loads $homebrew/lib/libicuuc.77.dylib stops the build, named, unsigned"
  fi
  # Self-test: signing the bundle first, with --deep, is told apart.
  signer=$PWD/cmake/sign_bundle.cmake
  # shellcheck disable=SC2016  # CMake's variables
  sed -e '/^foreach(library IN LISTS nested)/i sign(--deep --options runtime --entitlements "${ENTITLEMENTS}" --sign "${IDENTITY}" "${BUNDLE}")' \
    -e '$d' "$signer" >"$work/sign_bundle_outside_in.cmake"
  stand_in_bundle "$app_bundle/Contents/Frameworks/libbundled.dylib"
  run_after_link outside-in "${after_link//"$signer"/$work/sign_bundle_outside_in.cmake}" || true
  faults=$(signing_faults outside-in) && faults=
  if told_apart "$faults" "for the library, then for the bundle" "with --deep"; then
    echo "   planted: the bundle signed first, with --deep, is told apart"
  else
    failures=$((failures + 1))
  fi
else
  failures=$((failures + 1))
fi
rm -rf "$app_bundle/Contents/MacOS" "$app_bundle/Contents/Frameworks"
step_done

# notarisation_faults OUTPUT: what is wrong with the steps a dry run of the
# notarisation script printed (OUTPUT, a file), a line each: each step
# must come, in this order.
notarisation_steps=(
  "verify:^\+ codesign --verify --strict --deep"
  "both architectures:^\+ lipo .* -verify_arch arm64 x86_64$"
  "what it loads:^\+ cmake .* -P cmake/bundle_dependencies.cmake$"
  "disk image:^\+ hdiutil create .*\.dmg$"
  "image signed:^\+ codesign --force --timestamp --sign .*\.dmg$"
  "submitted:^\+ xcrun notarytool submit [^ ]*\.dmg .*--wait"
  "stapled:^\+ xcrun stapler staple [^ ]*\.dmg$"
  "staple checked:^\+ xcrun stapler validate [^ ]*\.dmg$"
  "image assessed:^\+ spctl --assess --type open .*\.dmg$"
  "bundle assessed:^\+ spctl --assess --type execute .*\.app$"
)
notarisation_faults() {
  local line step seen=() expected=()
  while IFS= read -r line; do
    for step in "${notarisation_steps[@]}"; do
      [[ $line =~ ${step#*:} ]] && seen+=("${step%%:*}")
    done
  done <"$1"
  for step in "${notarisation_steps[@]}"; do expected+=("${step%%:*}"); done
  if [[ ${seen[*]} != "${expected[*]}" ]]; then
    echo "   the steps are: $(IFS=,; echo "${seen[*]}"); they must be: $(IFS=,; echo "${expected[*]}")"
    return 1
  fi
}

step "the notarisation script: its steps in a dry run, credentials as inputs"
notarize=(bash scripts/notarize-macos.sh --bundle "$app_bundle" --output "$work" --dry-run)
# It refuses to start without credentials, and with an ad-hoc identity.
if "${notarize[@]}" --identity "$identity" >/dev/null 2>&1; then
  echo "   it runs without credentials"
  failures=$((failures + 1))
fi
if "${notarize[@]}" --identity - --keychain-profile kestrova-notary >/dev/null 2>&1; then
  echo "   it runs with an ad-hoc signature"
  failures=$((failures + 1))
fi
notarize+=(--identity "$identity")
touch "$work/AuthKey_CHECK.p8"
notarised=0
for credentials in "--keychain-profile kestrova-notary" \
  "--key $work/AuthKey_CHECK.p8 --key-id CHECK --issuer 00000000-0000-0000-0000-000000000000"; do
  read -ra given <<<"$credentials"
  if ! "${notarize[@]}" "${given[@]}" >"$work/logs/notarize.log" 2>&1; then
    echo "   the dry run fails with $credentials:"
    cat "$work/logs/notarize.log"
    failures=$((failures + 1))
  elif ! notarisation_faults "$work/logs/notarize.log"; then
    failures=$((failures + 1))
  elif ! grep -qF -- "notarytool submit $work/$product-" "$work/logs/notarize.log" ||
    ! grep -qF -- " $credentials --wait" "$work/logs/notarize.log"; then
    echo "   the submission does not carry the image and $credentials:"
    grep notarytool "$work/logs/notarize.log"
    failures=$((failures + 1))
  else
    notarised=$((notarised + 1))
  fi
done
if ((notarised == 2)); then
  echo "   $(grep -c '^+ ' "$work/logs/notarize.log") steps, in order, with a keychain profile or an API key"
  # Self-test: stapling before the submission is told apart.
  sed -e '/notarytool submit/{h;d}' -e '/stapler validate/{p;x}' "$work/logs/notarize.log" >"$work/logs/notarize-reordered.log"
  if notarisation_faults "$work/logs/notarize-reordered.log" >/dev/null; then
    echo "   self-test: a submission after the stapling was not told apart"
    failures=$((failures + 1))
  else
    echo "   planted: the stapling before the submission is told apart"
  fi
fi
step_done

step "shellcheck: the macOS scripts"
shellcheck scripts/check-macos.sh scripts/macos-deps.sh scripts/notarize-macos.sh "$check_dir/record-codesign" ||
  failures=$((failures + 1))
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
