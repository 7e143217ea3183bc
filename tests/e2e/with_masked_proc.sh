#!/usr/bin/env bash
# Runs a command as an unprivileged user (nobody), who may make user
# namespaces, in a mount namespace whose /proc is masked as container
# runtimes (Docker, Podman) mask it: files and folders hidden under
# /dev/null and empty read-only tmpfs, others made read-only. The kernel then
# mounts no fresh proc below a user namespace. Its status is the command's.
# Run as root.
set -euo pipefail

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
  exec bash "$(dirname "$0")/as_nobody.sh" "$@"
fi
exec unshare --mount --propagation private bash "$0" --masking "$@"
