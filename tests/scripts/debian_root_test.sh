#!/usr/bin/env bash
# scripts/debian-root.sh on scratch roots, never the machine's own: it
# removes no root that a bind mount or another file system reaches into,
# however the roots' folder is spelt; it writes a root's resolv.conf without
# following the root's links; it refuses --in-namespace from a caller. All
# runs in a mount namespace of the test's own, and a stand-in for debootstrap
# notes each time the script gets as far as making a root (and fails it).
# Usage: debian_root_test.sh SCRIPT        Run as root.
set -euo pipefail
script=$(realpath "$1")

if [[ ${2:-} != --inside ]]; then
  ((EUID == 0)) || { echo "skipped: the test mounts file systems, which needs root"; exit 77; }
  unshare --mount true 2>/dev/null || { echo "skipped: no mount namespace can be made here (unshare --mount)"; exit 77; }
  scratch=$(mktemp -d)
  # Removed from out here, where none of the test's mounts shows.
  trap 'rm -rf --one-file-system "$scratch"' EXIT
  unshare --mount --propagation private bash "$0" "$script" --inside "$scratch"
  exit
fi
scratch=$3

failures=0
fail() {
  echo "FAIL: $*"
  [[ ! -s $scratch/stderr ]] || sed 's/^/    /' "$scratch/stderr"
  failures=$((failures + 1))
}

mkdir "$scratch/bin"
printf '#!/bin/sh\necho "$*" >>"%s/debootstrap-ran"\nexit 1\n' "$scratch" >"$scratch/bin/debootstrap"
chmod +x "$scratch/bin/debootstrap"
export PATH=$scratch/bin:$PATH
reached_debootstrap() { [[ -e $scratch/debootstrap-ran ]]; }

# run FROM ROOTS ARG...: the script run from folder FROM with its roots'
# folder spelt ROOTS; sets status, keeps standard output and error.
run() {
  local from=$1 roots=$2
  shift 2
  rm -f "$scratch/debootstrap-ran"
  status=0
  (cd "$from" && KESTROVA_DEBIAN_ROOTS=$roots bash "$script" "$@") >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
}

echo "== an unsound root with a bind mount of the same file system in it, the roots' folder spelt six ways"
# name | folder holding the roots | the spelling | run from
cases=(
  "as mountinfo writes it|$scratch/plain|$scratch/plain/roots|/"
  "a trailing slash|$scratch/slash|$scratch/slash/roots/|/"
  "a relative path|$scratch/relative|roots|$scratch/relative"
  "a symlink|$scratch/link|$scratch/link/to-roots|/"
  "a double slash|$scratch/double|$scratch//double/roots|/"
  "a space|$scratch/a space|$scratch/a space/roots|/"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name base spelt from <<<"$entry"
  root=$base/roots/trixie
  mkdir -p "$root/bound" "$base/outside"
  ln -s roots "$base/to-roots"
  echo "the root's own" >"$root/own"
  echo "outside the roots" >"$base/outside/keep"
  mount --bind "$base/outside" "$root/bound"
  run "$from" "$spelt" trixie true
  if ((status != 1)) || ! grep -qF "debian-root: something is mounted in $root; not removing it:" "$scratch/stderr"; then
    fail "$name: not refused (status $status)"
  fi
  ! reached_debootstrap || fail "$name: went on to make a root"
  [[ -f $base/outside/keep && -f $root/own ]] || fail "$name: removed files"
  umount "$root/bound"
done

echo "== an unsound root holding another file system"
root=$scratch/other/roots/trixie
mkdir -p "$root/tmp"
mount -t tmpfs tmpfs "$root/tmp"
echo "on the tmpfs" >"$root/tmp/keep"
run / "$scratch/other/roots" trixie true
if ((status != 1)) || ! grep -qxF "debian-root: $root holds another file system; not removing it" "$scratch/stderr"; then
  fail "another file system: not refused (status $status)"
fi
! reached_debootstrap || fail "another file system: went on to make a root"
[[ -f $root/tmp/keep ]] || fail "another file system: removed files"
umount "$root/tmp"

echo "== an unsound root with nothing mounted in it is made anew"
run / "$scratch/other/roots" trixie true
reached_debootstrap || fail "nothing mounted: refused"

echo "== --in-namespace from a caller"
before=$(cat /proc/self/mountinfo)
run / "$scratch/caller/roots" trixie --in-namespace true
((status == 2)) || fail "--in-namespace: status $status, not 2"
grep -qF "debian-root: --in-namespace is for the script's own call" "$scratch/stderr" || fail "--in-namespace: no line"
! reached_debootstrap || fail "--in-namespace: went on to make a root"
[[ $(cat /proc/self/mountinfo) == "$before" ]] || fail "--in-namespace: mounted in the caller's namespace"

echo "== a sound root whose resolv.conf is an absolute link to a file of the machine"
# Sound as the script judges it (its stamp, its release, an apt that runs),
# holding the few programs the script and the command run there, and what
# they load. --bare: no scripts/setup.sh in it.
roots=$scratch/sound/roots root=$scratch/sound/roots/trixie-bare
mkdir -p "$root"/{etc/apt/apt.conf.d,var/lib/dpkg,proc,sys,dev,mnt}
touch "$root/var/lib/dpkg/status"
cp --parents /usr/share/dpkg/{cputable,tupletable} "$root"
for program in /usr/bin/apt-get /bin/sh /usr/bin/env /usr/bin/cat "$(command -v umount)"; do
  for file in "$program" $(ldd "$program" | grep -o '/[^ ]*'); do cp -L --parents "$file" "$root"; done
done
echo "VERSION_CODENAME=trixie" >"$root/etc/os-release"
touch "$root/.kestrova-root"
echo "nameserver 192.0.2.1" >"$scratch/machine-file"
ln -s "$scratch/machine-file" "$root/etc/resolv.conf"
run / "$roots" --bare trixie cat /etc/resolv.conf
((status == 0)) || fail "resolv.conf: status $status"
[[ $(cat "$scratch/machine-file") == "nameserver 192.0.2.1" ]] || fail "resolv.conf: the file the link named was written"
[[ -f $root/etc/resolv.conf && ! -L $root/etc/resolv.conf ]] || fail "resolv.conf: not a file of the root's own"
cmp -s /etc/resolv.conf "$scratch/stdout" || fail "resolv.conf: the root does not see the machine's"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
