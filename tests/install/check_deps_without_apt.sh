#!/usr/bin/env bash
# scripts/deps on a system with neither apt-get nor dpkg: one line that names what
# to install, a failing exit code, and no attempt to install anything.
#   check_deps_without_apt.sh SOURCE_DIR
set -euo pipefail
source=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
ln -s "$(command -v bash)" "$bin/bash"
status=0
out=$(PATH=$bin "$bin/bash" "$source/scripts/deps" run 2>&1) && status=0 || status=$?
fail=0
[ "$status" -ne 0 ] || { echo "FAIL: scripts/deps succeeded without apt-get" >&2; fail=1; }
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || { echo "FAIL: more than one line:" >&2; fail=1; }
for package in cmake qt6-base-dev libsndfile1-dev libpulse-dev fonts-liberation; do
  [[ " $out " == *" $package "* ]] || { echo "FAIL: $package is not named" >&2; fail=1; }
done
[[ "$out" != *Installing* ]] || { echo "FAIL: it set out to install" >&2; fail=1; }
echo "$out"
exit $fail
