#!/usr/bin/env bash
# Installs the build into a fresh DESTDIR with prefix /usr and checks the tree
# a desktop reads: exactly the expected files, a desktop entry and AppStream
# metadata that their validators pass without error or warning, and icons
# that are PNGs of the size their folder names. Then breaks a copy of the tree
# in each way below and expects the check to refuse every one of them.
# Usage: installed_tree_test.sh CMAKE BUILD_DIR DESTDIR IDENTIFIER
set -euo pipefail
cmake=$1 build=$2 destdir=$3 id=$4

entry=usr/share/applications/$id
metainfo=usr/share/metainfo/$id.metainfo.xml
icon_sizes=(32x32 128x128 256x256)
expected_files=(usr/bin/kestrova "$entry" "$metainfo" usr/share/man/man1/kestrova.1)
for size in "${icon_sizes[@]}"; do expected_files+=("usr/share/icons/hicolor/$size/apps/$id.png"); done

# "WxH" of a PNG file; fails for anything that is not a PNG.
png_size() {
  local header
  header=$(od -An -tx1 -N24 -v "$1" | tr -d ' \n')
  [[ ${header:0:16} == 89504e470d0a1a0a && ${header:24:8} == 49484452 ]] || return 1
  echo "$((16#${header:32:8}))x$((16#${header:40:8}))"
}

# Checks the tree under $1; prints each problem and fails if there is one.
check_tree() {
  local root=$1 problems=0 output file size
  local listed
  listed=$(cd "$root" && find . -type f -printf '%P\n' | sort)
  if [[ $listed != "$(printf '%s\n' "${expected_files[@]}" | sort)" ]]; then
    echo "installed files differ from the expected ones:"
    diff <(printf '%s\n' "${expected_files[@]}" | sort) <(echo "$listed") | sed 's/^/  /'
    problems=1
  fi
  [[ -x $root/usr/bin/kestrova ]] || { echo "usr/bin/kestrova is not executable"; problems=1; }
  if [[ -f $root/$entry ]]; then
    if ! output=$(desktop-file-validate "$root/$entry" 2>&1) || [[ -n $output ]]; then
      echo "desktop-file-validate: $output"
      problems=1
    fi
    for key in Icon StartupWMClass; do
      grep -qx "$key=$id" "$root/$entry" || { echo "$entry: $key is not $id"; problems=1; }
    done
  fi
  if [[ -f $root/$metainfo ]]; then
    # Infos pass; errors and warnings do not.
    if ! output=$(appstreamcli validate --no-net "$root/$metainfo" 2>&1) || grep -q '^[EW]:' <<<"$output"; then
      echo "appstreamcli validate: $output"
      problems=1
    else
      grep '^I:' <<<"$output" || true
    fi
  fi
  while IFS= read -r file; do
    size=$(png_size "$file") || { echo "${file#"$root"/} is not a PNG"; problems=1; continue; }
    [[ $file == */hicolor/$size/apps/* ]] || { echo "${file#"$root"/} is $size"; problems=1; }
  done < <(find "$root/usr/share/icons" -type f 2>/dev/null)
  return "$problems"
}

rm -rf "$destdir"
DESTDIR=$destdir "$cmake" --install "$build" --prefix /usr >/dev/null
echo "== installed tree $destdir"
check_tree "$destdir"
echo "passes"

# Each way to break the tree, as a shell command run in a copy of it; the
# validators' warnings count (a deprecated key, an unknown category).
breakages=(
  "rm usr/bin/kestrova"
  "touch usr/share/applications/stray.desktop"
  "sed -i '/^Type=/d' $entry"
  "sed -i 's/^Categories=.*/Categories=Portal;/' $entry"
  "sed -i 's/^StartupWMClass=.*/StartupWMClass=kestrova/' $entry"
  "echo Encoding=UTF-8 >> $entry"
  "sed -i 's/CC0-1.0/Proprietary/' $metainfo"
  "sed -i '/<summary>/d' $metainfo"
  "sed -i 's|<category>Network</category>|<category>Bogus</category>|' $metainfo"
  "cp usr/share/icons/hicolor/32x32/apps/$id.png usr/share/icons/hicolor/128x128/apps/$id.png"
  "cp $entry usr/share/icons/hicolor/256x256/apps/$id.png"
)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
for breakage in "${breakages[@]}"; do
  rm -rf "$scratch/tree"
  cp -a "$destdir" "$scratch/tree"
  (cd "$scratch/tree" && bash -c "$breakage")
  echo "== broken by: $breakage"
  if check_tree "$scratch/tree"; then
    echo "FAILED: the check passed a broken tree"
    failures=1
  fi
done
exit "$failures"
