#!/usr/bin/env bash
# Runs a command as an unprivileged user (nobody), who may make user
# namespaces, in a mount namespace whose /proc is masked as container
# runtimes (Docker, Podman) mask it: files and folders hidden under
# /dev/null and empty read-only tmpfs, others made read-only. The kernel then
# mounts no fresh proc below a user namespace. Its status is the command's.
# Run as root. Where the mount namespace cannot be made, nobody cannot be
# switched to or may make no user namespace, it says so in one line and
# exits 77, the tests' "skipped".
set -euo pipefail
here=$(dirname "$0")

if [[ ${1:-} == --masking ]]; then
  shift
  for path in /proc/{acpi,asound,kcore,keys,latency_stats,sched_debug,scsi,timer_list,timer_stats}; do
    if [[ -d $path ]]; then
      mount -t tmpfs -o ro tmpfs "$path"
    elif [[ -e $path ]]; then
      mount --bind /dev/null "$path"
    fi
  done
  for path in /proc/{bus,fs,irq,sys,sysrq-trigger}; do
    [[ -e $path ]] || continue
    mount --bind "$path" "$path"
    mount -o remount,bind,ro "$path"
  done
  exec bash "$here/as_nobody.sh" "$@"
fi

bash "$here/as_nobody.sh" --check
if ! error=$(unshare --mount true 2>&1); then
  echo "skipped: no mount namespace can be made here ($error), and /proc is masked in one;" \
    "run the tests as root outside a chroot or container" >&2
  exit 77
fi
# The sandbox meets the masked /proc only after making its user namespace.
if ! error=$(bash "$here/as_nobody.sh" unshare --user true 2>&1); then
  echo "skipped: nobody cannot make a user namespace here ($error), which the sandbox makes before it" \
    "mounts /proc; run the tests outside a chroot or a container that forbids them, with" \
    "user.max_user_namespaces above 0 (sysctl)" >&2
  exit 77
fi
exec unshare --mount --propagation private bash "$0" --masking "$@"
