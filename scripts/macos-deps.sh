#!/usr/bin/env bash
# Builds the third-party libraries the macOS app links, ICU and Brotli, as
# static libraries for the bundle's minimum macOS (cmake/identity.cmake)
# and for both architectures the one universal bundle ships (arm64 and
# x86_64), into PREFIX, from pinned source releases checked against their
# SHA-256. The APPLE configure takes them from there:
#
#   scripts/macos-deps.sh ~/kestrova-deps
#   cmake -S . -B build-release -DCMAKE_PREFIX_PATH=~/kestrova-deps \
#     -DCMAKE_OSX_ARCHITECTURES="arm64;x86_64" -DKESTROVA_BUILD_TESTS=OFF \
#     -DKESTROVA_BUILD_BENCHMARKS=OFF -DKESTROVA_CODESIGN_IDENTITY="Developer ID Application: ..."
#
# Static, so that the app loads no library of its own at run time: nothing
# to copy into the bundle, rewrite or sign apart, and no library that
# library validation could refuse. Runs on a Mac with Xcode's command line
# tools and CMake; downloads with curl.
set -euo pipefail
cd "$(dirname "$0")/.."

(($# == 1)) || { echo "usage: $0 PREFIX" >&2; exit 2; }
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
minimum=$(sed -n 's/^set(KESTROVA_MINIMUM_MACOS "\(.*\)")$/\1/p' cmake/identity.cmake)
[[ -n $minimum ]] || { echo "no KESTROVA_MINIMUM_MACOS in cmake/identity.cmake" >&2; exit 1; }
archs=(arm64 x86_64)
host_arch=$(uname -m)
jobs=$(sysctl -n hw.ncpu)
work=$prefix/build
mkdir -p "$work" "$prefix/lib/pkgconfig" "$prefix/include"
# clang and ld take the oldest macOS from here (arm64 starts at 11.0 anyway).
export MACOSX_DEPLOYMENT_TARGET=$minimum

icu_version=77.1
icu_archive=icu4c-77_1-src.tgz
icu_url=https://github.com/unicode-org/icu/releases/download/release-77-1/$icu_archive
icu_sha256=588e431f77327c39031ffbb8843c0e3bc122c211374485fa87dc5f3faff24061
brotli_version=1.1.0
brotli_archive=brotli-$brotli_version.tar.gz
brotli_url=https://github.com/google/brotli/archive/refs/tags/v$brotli_version.tar.gz
brotli_sha256=e720a6ca29428b803f4ad165371771f5398faba397edf6778837a18599ea13ff

# fetch ARCHIVE URL SHA256: the archive in the work folder, checked.
fetch() {
  if [[ ! -f $work/$1 ]]; then
    curl -fL --retry 3 -o "$work/$1.part" "$2"
    mv "$work/$1.part" "$work/$1"
  fi
  echo "$3  $work/$1" | shasum -a 256 -c - >/dev/null || {
    echo "$1 does not have the SHA-256 it must have: not used" >&2
    rm -f "$work/$1"
    exit 1
  }
}

echo "== Brotli $brotli_version, universal, for macOS $minimum"
fetch "$brotli_archive" "$brotli_url" "$brotli_sha256"
rm -rf "$work/brotli-$brotli_version" && tar -xzf "$work/$brotli_archive" -C "$work"
cmake -S "$work/brotli-$brotli_version" -B "$work/brotli-build" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF -DBROTLI_DISABLE_TESTS=ON -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_OSX_ARCHITECTURES="$(IFS=';'; echo "${archs[*]}")" -DCMAKE_OSX_DEPLOYMENT_TARGET="$minimum"
cmake --build "$work/brotli-build" -j "$jobs"
cmake --install "$work/brotli-build"

# ICU's build runs its own tools to package its data, so each architecture
# is built on its own, the machine's first; the other is cross-built with
# the machine's tools. The two are then joined into universal archives.
echo "== ICU $icu_version, $host_arch and the other, for macOS $minimum"
fetch "$icu_archive" "$icu_url" "$icu_sha256"
rm -rf "$work/icu" && tar -xzf "$work/$icu_archive" -C "$work"
build_icu() {
  local arch=$1 dir=$work/icu-$1
  local flags="-arch $arch -mmacosx-version-min=$minimum -O2"
  local cross=()
  if [[ $arch != "$host_arch" ]]; then
    local triple=$arch
    [[ $arch == arm64 ]] && triple=aarch64
    cross=(--host="$triple-apple-darwin" --with-cross-build="$work/icu-$host_arch")
  fi
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && CC=clang CXX=clang++ CFLAGS=$flags CXXFLAGS="$flags -std=c++17" LDFLAGS="-arch $arch" \
    "$work/icu/source/configure" --prefix="$work/icu-stage-$arch" "${cross[@]}" \
    --enable-static --disable-shared --with-data-packaging=static \
    --disable-samples --disable-tests --disable-extras --disable-icuio --disable-layoutex)
  make -C "$dir" -j "$jobs"
  make -C "$dir" install
}
build_icu "$host_arch"
for arch in "${archs[@]}"; do
  [[ $arch == "$host_arch" ]] || build_icu "$arch"
done
for library in libicuuc.a libicudata.a; do
  slices=()
  for arch in "${archs[@]}"; do slices+=("$work/icu-stage-$arch/lib/$library"); done
  lipo -create "${slices[@]}" -output "$prefix/lib/$library"
done
rm -rf "$prefix/include/unicode" && cp -R "$work/icu-stage-$host_arch/include/unicode" "$prefix/include/"
sed "s|^prefix *=.*|prefix = $prefix|" "$work/icu-stage-$host_arch/lib/pkgconfig/icu-uc.pc" \
  >"$prefix/lib/pkgconfig/icu-uc.pc"

echo "== checking"
for library in libicuuc.a libicudata.a libbrotlicommon.a libbrotlidec.a libbrotlienc.a; do
  lipo "$prefix/lib/$library" -verify_arch "${archs[@]}" ||
    { echo "$library is not built for ${archs[*]}" >&2; exit 1; }
done
if compgen -G "$prefix/lib/*.dylib" >/dev/null; then
  echo "shared libraries in $prefix/lib: the app would link them; remove them" >&2
  exit 1
fi
echo "macos-deps: static ICU and Brotli for macOS $minimum, ${archs[*]}, in $prefix"
