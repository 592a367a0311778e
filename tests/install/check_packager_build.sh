#!/usr/bin/env bash
# A packager's configuration: no tests, and so neither GoogleTest nor Google
# Benchmark may be looked for, and warnings stay warnings.
#   check_packager_build.sh SOURCE_DIR
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S "$source" -B "$scratch" -G Ninja -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$scratch.log" 2>&1 ||
  { cat "$scratch.log"; rm -f "$scratch.log"; echo "FAIL: configuring without tests" >&2; exit 1; }
rm -f "$scratch.log"
status=0
if grep -q -- '-Werror' "$scratch/compile_commands.json"; then
  echo "FAIL: a build without scripts/ treats warnings as errors" >&2
  status=1
fi
for target in kalvendo kalvendo-cli; do
  grep -q "build src/.*$target:" "$scratch/build.ninja" || { echo "FAIL: no $target" >&2; status=1; }
done
if grep -qE '^build tests/' "$scratch/build.ninja"; then
  echo "FAIL: tests are built with BUILD_TESTING=OFF" >&2
  status=1
fi
exit $status
