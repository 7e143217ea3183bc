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

roots=${KESTROVA_DEBIAN_ROOTS:-/var/cache/kestrova/debian-roots}
root=$roots/$release
! $bare || root=$root-bare
case $root/ in
  "$checkout"/*) echo "debian-root: $roots lies inside the checkout; keep roots outside it" >&2; exit 1 ;;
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
mirror=${KESTROVA_DEBIAN_MIRROR:-$(machine_mirror)}
mirror=${mirror:-http://deb.debian.org/debian}

# A root is sound when debootstrap finished in it (the stamp is written
# last), it is the release asked for, and its apt runs.
# shellcheck source=/dev/null
sound() {
  [[ -f $root/.kestrova-root ]] &&
    [[ $(. "$root/etc/os-release" 2>/dev/null && echo "${VERSION_CODENAME:-}") == "$release" ]] &&
    chroot "$root" /usr/bin/apt-get --version >/dev/null 2>&1
}

# Mounts below DIR, deepest first; none may remain before DIR is removed.
mounts_below() { awk -v d="$1" '$5 == d || index($5, d "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r; }

make_root() {
  local fresh=$root.new
  if ! command -v debootstrap >/dev/null; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
  fi
  echo "debian-root: making a $release root in $root from $mirror"
  rm -rf --one-file-system "$fresh"
  mkdir -p "$roots"
  # A half-made root must not be taken for a sound one.
  trap 'rm -rf --one-file-system "$fresh"' EXIT
  debootstrap --variant=minbase "$release" "$fresh" "$mirror"
  touch "$fresh/.kestrova-root"
  rm -rf --one-file-system "$root"
  mv "$fresh" "$root"
  trap - EXIT
}

enter() {
  if ! sound; then
    if [[ -n $(mounts_below "$root") ]]; then
      echo "debian-root: $root is unsound and something is mounted in it; not removing it:" >&2
      mounts_below "$root" >&2
      exit 1
    fi
    make_root
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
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
  shift
  enter "$@"
  exit
fi
# A private mount namespace: what is mounted in it is gone when its last
# process ends, however that happens. A throwaway copy is removed from
# outside it, where none of those mounts shows.
export KESTROVA_ROOT_COPY=$root.throwaway.$$
! $throwaway || trap 'rm -rf --one-file-system "$KESTROVA_ROOT_COPY"' EXIT
status=0
unshare --mount --propagation private bash "$checkout/scripts/debian-root.sh" "${options[@]}" "$release" \
  --in-namespace "$@" || status=$?
exit "$status"
