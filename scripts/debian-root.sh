#!/usr/bin/env bash
# Runs a command in a minimal root of another Debian release, with this
# checkout in it at the same path: bash scripts/debian-root.sh trixie bash scripts/test.sh
#   --bare       a root with nothing installed beyond debootstrap's minimal
#                system (named RELEASE-bare), instead of one with all that
#                scripts/setup.sh installs
#   --throwaway  runs in a copy of the root, removed afterwards, so the
#                cached root stays as it was
#
# The root is made with debootstrap from the Debian archive the machine's own
# apt sources name, kept outside the checkout (KESTROVA_DEBIAN_ROOTS, default
# /var/cache/kestrova/debian-roots) and reused while it is sound; the
# project's scripts/setup.sh runs in it before the command. Everything runs
# in a mount namespace of its own whose root the Debian root becomes, so the
# root's mounts (the checkout, /proc, /dev, /sys) never show on the machine
# and end with the command, whether it succeeds, fails or is interrupted. Builds made in the root go to folders
# named for the release (build-trixie, build-deb-trixie, ...), so the
# machine's own build folders are never mixed with them. Run as root.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "usage: $0 [--bare] [--throwaway] RELEASE COMMAND [ARG...]   (RELEASE: a Debian codename such as trixie)" >&2
  exit 2
}
options=()
bare=false throwaway=false
while [[ ${1:-} == --* && $1 != --in-namespace ]]; do
  case $1 in
    --bare) bare=true ;;
    --throwaway) throwaway=true ;;
    *) usage ;;
  esac
  options+=("$1")
  shift
done
(($# >= 2)) || usage
release=$1
shift
[[ $release =~ ^[a-z]+$ ]] || usage
((EUID == 0)) || { echo "debian-root: run as root (debootstrap, chroot and mounts need it)" >&2; exit 1; }

# Canonical, as /proc/self/mountinfo writes the paths it is compared with.
roots=$(realpath -m -- "${KESTROVA_DEBIAN_ROOTS:-/var/cache/kestrova/debian-roots}")
root=$roots/$release
! $bare || root=$root-bare
case $root/ in
  "$(realpath -- "$checkout")"/*) echo "debian-root: $roots lies inside the checkout; keep roots outside it" >&2; exit 1 ;;
esac

# The first archive the machine's apt sources name for its own release, in
# either format; Debian's own redirector when none does.
machine_mirror() {
  local codename
  # shellcheck source=/dev/null
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  {
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk -v c="$codename" '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++; if ($(i + 1) == c) print $i }'
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
      awk -v c="$codename" 'BEGIN { RS = ""; FS = "\n" }
        { types = uris = suites = ""
          for (n = 1; n <= NF; n++) {
            if ($n ~ /^Types:/) types = $n; if ($n ~ /^URIs:/) uris = $n; if ($n ~ /^Suites:/) suites = $n }
          if (types ~ /[ \t]deb([ \t]|$)/ && (" " suites " ") ~ ("[ \t]" c "[ \t]")) { split(uris, u, /[ \t]+/); print u[2] } }'
  } | head -n 1
}
# Its status says nothing: a file format the machine lacks, or head taking
# the first of several, fails the pipeline.
mirror=${KESTROVA_DEBIAN_MIRROR:-$(machine_mirror || true)}
mirror=${mirror:-http://deb.debian.org/debian}

# A root is sound when debootstrap finished in it (the stamp is written
# last), it is the release asked for, and its apt runs.
# shellcheck source=/dev/null
sound() {
  [[ -f $root/.kestrova-root ]] &&
    [[ $(. "$root/etc/os-release" 2>/dev/null && echo "${VERSION_CODENAME:-}") == "$release" ]] &&
    chroot "$root" /usr/bin/apt-get --version >/dev/null 2>&1
}

# Mount points at or below DIR (a canonical path), deepest first.
# mountinfo writes a space, tab, newline or backslash in a path as an octal
# escape (\040).
mounts_below() {
  awk -v d="$1" '
    function decoded(path, out, i) {
      while ((i = index(path, "\\")) > 0) {
        out = out substr(path, 1, i - 1) sprintf("%c", substr(path, i + 1, 1) * 64 + substr(path, i + 2, 1) * 8 + substr(path, i + 3, 1))
        path = substr(path, i + 4)
      }
      return out path
    }
    { p = decoded($5) }
    p == d || index(p, d "/") == 1 { print p }' /proc/self/mountinfo | sort -r
}

# Whether DIR (a canonical path) may be removed without reaching beyond it;
# says why not. rm's --one-file-system stops at another file system, not at
# a bind mount of the same one: nothing may be mounted at or below DIR, and
# all in it must be on its own file system (a btrfs subvolume is another one
# without being a mount point).
removable() {
  local dir=$1
  # Folders, as rm compares those only (on overlayfs other files may show
  # the device of the layer they come from).
  if [[ -e $dir ]] && (($(find "$dir" -xdev -type d -printf '%D\n' | sort -u | wc -l) > 1)); then
    echo "debian-root: $dir holds another file system; not removing it" >&2
    return 1
  fi
  if [[ -n $(mounts_below "$dir") ]]; then
    echo "debian-root: something is mounted in $dir; not removing it:" >&2
    mounts_below "$dir" >&2
    return 1
  fi
}

remove() {
  removable "$1" || exit 1
  rm -rf --one-file-system -- "$1"
}

# The machine's resolv.conf as a file of the root's own: never written
# through a link the root holds (an absolute one would name a file of the
# machine from here).
write_resolv_conf() {
  local etc=$1/etc
  if [[ -L $etc || ! -d $etc ]]; then
    echo "debian-root: $etc is not a folder; not writing resolv.conf into it" >&2
    exit 1
  fi
  cp --remove-destination -- /etc/resolv.conf "$etc/resolv.conf"
}

make_root() {
  # Not local: the trap below may run after the function has ended.
  fresh=$root.new
  if ! command -v debootstrap >/dev/null; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
  fi
  echo "debian-root: making a $release root in $root from $mirror"
  remove "$fresh"
  mkdir -p "$roots"
  # A half-made root must not be taken for a sound one.
  trap 'remove "$fresh"' EXIT
  debootstrap --variant=minbase "$release" "$fresh" "$mirror"
  touch "$fresh/.kestrova-root"
  remove "$root"
  mv "$fresh" "$root"
  trap - EXIT
}

enter() {
  if ! sound; then
    # Found before debootstrap's minutes, not after.
    removable "$root" || exit 1
    make_root
  fi
  write_resolv_conf "$root"
  if $throwaway; then
    mkdir "$KESTROVA_ROOT_COPY"
    cp -a "$root/." "$KESTROVA_ROOT_COPY"
    root=$KESTROVA_ROOT_COPY
  fi

  # The root becomes this namespace's own root (pivot_root, not chroot):
  # bubblewrap, which sandboxes the web processes, needs it to be a mount
  # point, and the kernel makes no user namespace in a chroot.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mkdir -p "$root$checkout"
  mount --bind "$checkout" "$root$checkout"
  local dir=$PWD
  [[ $dir == "$checkout" || $dir == "$checkout"/* ]] || dir=$checkout
  cd "$root"
  pivot_root . mnt
  umount --lazy /mnt

  # shellcheck disable=SC2016  # expanded by the inner shell
  in_root() {
    /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      CI="${CI:-}" KESTROVA_BUILD_SUFFIX="-$release" \
      /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$dir" "$@"
  }
  $bare || in_root bash "$checkout/scripts/setup.sh"
  in_root "$@"
}

if [[ ${1:-} == --in-namespace ]]; then
  # Only the call below may pass it: the mounts and pivot_root that follow
  # would otherwise change the caller's own mount namespace.
  if [[ $(readlink /proc/self/ns/mnt) == "$(readlink "/proc/$PPID/ns/mnt")" ]]; then
    echo "debian-root: --in-namespace is for the script's own call in a mount namespace of its own" >&2
    exit 2
  fi
  shift
  enter "$@"
  exit
fi
# A private mount namespace: what is mounted in it is gone when its last
# process ends, however that happens. A throwaway copy is removed from
# outside it, where none of those mounts shows.
export KESTROVA_ROOT_COPY=$root.throwaway.$$
! $throwaway || trap 'remove "$KESTROVA_ROOT_COPY"' EXIT
status=0
unshare --mount --propagation private bash "$checkout/scripts/debian-root.sh" "${options[@]}" "$release" \
  --in-namespace "$@" || status=$?
exit "$status"
