#!/usr/bin/env bash
# Makes the file a user downloads from a signed bundle and has Apple
# notarise it: checks the bundle (signed with the hardened runtime, both
# architectures, nothing loaded from outside the system and the bundle),
# puts it on a disk image with a link to /Applications, signs the image,
# submits it with notarytool and waits, staples the ticket to the image and
# asks Gatekeeper (spctl) about both. Runs on a Mac with Xcode's command line
# tools. The signer's identity and the notary service's credentials are
# inputs, never kept in the tree: a keychain profile that
# `xcrun notarytool store-credentials` made, or an App Store Connect API key
# whose file lives outside it.
#
#   scripts/notarize-macos.sh --bundle build/src/app/Kestrova.app \
#     --identity "Developer ID Application: ..." (--keychain-profile NAME |
#     --key FILE --key-id ID --issuer UUID) [--output DIR] [--dry-run]
#
# --identity defaults to KESTROVA_CODESIGN_IDENTITY. Each step is printed on
# standard error as it runs; --dry-run prints them all, in order, and runs
# none.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat >&2 <<'USAGE'
usage: scripts/notarize-macos.sh --bundle PATH.app [--identity IDENTITY]
         (--keychain-profile NAME | --key FILE --key-id ID --issuer UUID)
         [--output DIR] [--dry-run]
USAGE
  exit 2
}
fail() {
  echo "notarize-macos: $*" >&2
  exit 1
}

bundle='' identity=${KESTROVA_CODESIGN_IDENTITY:-} output='' dry_run=false
profile='' key='' key_id='' issuer=''
while (($#)); do
  case $1 in
    --bundle) bundle=${2:?}; shift 2 ;;
    --identity) identity=${2:?}; shift 2 ;;
    --keychain-profile) profile=${2:?}; shift 2 ;;
    --key) key=${2:?}; shift 2 ;;
    --key-id) key_id=${2:?}; shift 2 ;;
    --issuer) issuer=${2:?}; shift 2 ;;
    --output) output=${2:?}; shift 2 ;;
    --dry-run) dry_run=true; shift ;;
    *) usage ;;
  esac
done
[[ -n $bundle && -n $identity ]] || usage
[[ -d $bundle && $bundle == *.app ]] || fail "$bundle is not a bundle"
[[ $identity != - ]] || fail "an ad-hoc signature cannot be notarised: name a Developer ID identity"
if [[ -n $profile ]]; then
  [[ -z $key$key_id$issuer ]] || usage
  credentials=(--keychain-profile "$profile")
elif [[ -n $key && -n $key_id && -n $issuer ]]; then
  [[ -f $key ]] || fail "no API key file $key"
  credentials=(--key "$key" --key-id "$key_id" --issuer "$issuer")
else
  usage
fi

bundle=${bundle%/}
name=$(basename "$bundle" .app)
executable=$bundle/Contents/MacOS/$name
version=$(sed -n 's/^set(KESTROVA_VERSION "\(.*\)")$/\1/p' cmake/identity.cmake)
output=${output:-$(dirname "$bundle")}
image=$output/$name-$version.dmg
staging=$output/$name-$version.staging

# Each step is printed; a dry run stops there. `run --to FILE COMMAND...`
# writes the command's output to FILE.
run() {
  local to=/dev/stdout
  if [[ $1 == --to ]]; then
    to=$2
    shift 2
  fi
  {
    printf '+'
    printf ' %q' "$@"
    [[ $to == /dev/stdout ]] || printf ' > %q' "$to"
    printf '\n'
  } >&2
  $dry_run || "$@" >"$to"
}

# 1. The bundle as it must be: a valid signature over everything in it, the
# hardened runtime, a Developer ID, both architectures, and nothing loaded
# from outside the system and the bundle.
run codesign --verify --strict --deep --verbose=2 "$bundle"
if ! $dry_run; then
  signature=$(codesign --display --verbose=2 "$bundle" 2>&1)
  [[ $signature == *"(runtime)"* ]] || fail "$bundle is not signed with the hardened runtime"
  [[ $signature == *"Authority=Developer ID Application"* ]] || fail "$bundle is not signed with a Developer ID"
fi
run lipo "$executable" -verify_arch arm64 x86_64
run cmake -DBUNDLE="$bundle" -DEXECUTABLE="$executable" -P cmake/bundle_dependencies.cmake

# 2. The disk image: the bundle and a link to /Applications to drop it on.
run rm -rf "$staging" "$image"
run mkdir -p "$staging"
run ditto "$bundle" "$staging/$name.app"
run ln -s /Applications "$staging/Applications"
run hdiutil create -volname "$name" -srcfolder "$staging" -fs HFS+ -format UDZO -ov "$image"
run rm -rf "$staging"
run codesign --force --timestamp --sign "$identity" "$image"

# 3. Notarised, or the service's log of why not.
result=$output/$name-$version.notarization.json
run --to "$result" xcrun notarytool submit "$image" "${credentials[@]}" --wait --output-format json
if ! $dry_run; then
  status=$(plutil -extract status raw -o - "$result")
  if [[ $status != Accepted ]]; then
    id=$(plutil -extract id raw -o - "$result")
    xcrun notarytool log "$id" "${credentials[@]}" >&2 || true
    fail "the notary service answered $status for $image"
  fi
fi

# 4. The ticket stapled to the image, for Macs that check offline, and
# Gatekeeper's verdict on the image and on the bundle.
run xcrun stapler staple "$image"
run xcrun stapler validate "$image"
run spctl --assess --type open --context context:primary-signature --verbose=2 "$image"
run spctl --assess --type execute --verbose=2 "$bundle"
$dry_run || echo "notarize-macos: $image is ready"
