#!/usr/bin/env bash
# The end-to-end tests' scripts that run a program as nobody (as_nobody.sh,
# without_user_namespaces.sh, with_masked_proc.sh): where the machine has what
# they need, each runs a program from a folder closed to nobody, as nobody,
# with the program's status, and leaves the folder's mode alone; where it
# lacks it, each exits 77 with one line saying what is missing. The machines
# that lack something are made here: no user namespaces (a limit of 0), a
# user namespace that maps root alone, no CAP_SYS_ADMIN, no setpriv on the
# PATH, not root.
# Usage: nobody_scripts_test.sh E2E_FOLDER       Run as root.
set -euo pipefail
e2e=$(realpath "$1")

((EUID == 0)) || { echo "skipped: the scripts run as root; run the tests as root"; exit 77; }
error=$(unshare --user true 2>&1) || { echo "skipped: no user namespace can be made here ($error)"; exit 77; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Open to nobody, who runs the scripts from here when not root; the program
# is in a folder closed to nobody, as a build in root's home is.
chmod 755 "$scratch"
mkdir "$scratch/scripts" "$scratch/bin"
cp "$e2e/as_nobody.sh" "$e2e/without_user_namespaces.sh" "$e2e/with_masked_proc.sh" "$scratch/scripts/"
mkdir -m 700 "$scratch/closed"
printf '#!/bin/sh\nid -u\nexit 3\n' >"$scratch/closed/program"
chmod 755 "$scratch/closed/program"
# Every program of /usr/bin but setpriv.
for program in /usr/bin/*; do
  [[ $program == */setpriv ]] || ln -s "$program" "$scratch/bin/"
done

# The machines, each a command that runs the rest of its arguments there.
here() { "$@"; }
without_user_namespaces() { bash "$scratch/scripts/without_user_namespaces.sh" --root "$@"; }
root_alone() { unshare --user --map-root-user "$@"; }
without_sys_admin() { setpriv --bounding-set=-sys_admin "$@"; }
without_setpriv() { PATH=$scratch/bin "$@"; }
not_root() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

# machine | script | status | what it prints: its standard output, or for
# 77 the start of its one line on standard error
cases=(
  "here|as_nobody.sh|3|65534"
  "here|without_user_namespaces.sh|3|65534"
  "here|with_masked_proc.sh|3|65534"
  "without_user_namespaces|as_nobody.sh|3|65534"
  "without_user_namespaces|without_user_namespaces.sh|77|skipped: no user namespace can be made here"
  "without_user_namespaces|with_masked_proc.sh|77|skipped: nobody cannot make a user namespace here"
  "root_alone|as_nobody.sh|77|skipped: setpriv cannot switch to nobody (uid 65534) here"
  "root_alone|without_user_namespaces.sh|77|skipped: setpriv cannot switch to nobody (uid 65534) here"
  "root_alone|with_masked_proc.sh|77|skipped: setpriv cannot switch to nobody (uid 65534) here"
  "without_sys_admin|with_masked_proc.sh|77|skipped: no mount namespace can be made here"
  "without_setpriv|as_nobody.sh|77|skipped: setpriv, which runs a program as nobody, is missing"
  "without_setpriv|without_user_namespaces.sh|77|skipped: setpriv, which runs a program as nobody, is missing"
  "without_setpriv|with_masked_proc.sh|77|skipped: setpriv, which runs a program as nobody, is missing"
  "not_root|as_nobody.sh|77|skipped: running a program as nobody needs root"
  "not_root|without_user_namespaces.sh|77|skipped: running a program as nobody needs root"
  "not_root|with_masked_proc.sh|77|skipped: running a program as nobody needs root"
)
failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r machine script wanted_status wanted <<<"$entry"
  echo "== $script, $machine"
  status=0
  (cd "$scratch" && "$machine" /bin/bash "$scratch/scripts/$script" "$scratch/closed/program") \
    >"$scratch/stdout" 2>"$scratch/stderr" </dev/null || status=$?
  problem=
  if ((status != wanted_status)); then
    problem="status $status, not $wanted_status"
  elif ((status == 77)); then
    [[ ! -s $scratch/stdout && $(wc -l <"$scratch/stderr") == 1 && $(<"$scratch/stderr") == "$wanted"* ]] ||
      problem="not one line on standard error starting \"$wanted\""
  elif [[ $(<"$scratch/stdout") != "$wanted" ]]; then
    problem="standard output is not \"$wanted\""
  fi
  [[ $(stat -c %a "$scratch/closed") == 700 ]] || problem="the program's folder is now mode $(stat -c %a "$scratch/closed")"
  if [[ -n $problem ]]; then
    echo "FAIL: $problem"
    sed 's/^/    out: /' "$scratch/stdout"
    sed 's/^/    err: /' "$scratch/stderr"
    failures=$((failures + 1))
  fi
done
echo "${#cases[@]} cases, $failures failed"
((failures == 0))
