#!/usr/bin/env bash
# The builds without tests, configured with GoogleTest's and Google Benchmark's CMake
# files hidden, as on a machine that has only what building the programs needs:
#   check_packager_build.sh SOURCE_DIR packager   a packager's plain configuration,
#                                                 where warnings stay warnings
#   check_packager_build.sh SOURCE_DIR run        the build that scripts/run makes
set -euo pipefail
source=$1 kind=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$scratch.log"' EXIT
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
case $kind in
packager) configure=(cmake -S "$source" -B "$scratch" -G Ninja -DBUILD_TESTING=OFF) ;;
run) configure=("$source/scripts/run" --configure-only "$scratch") ;;
*) echo "no such build: $kind" >&2; exit 2 ;;
esac
"${configure[@]}" "${hidden[@]}" >"$scratch.log" 2>&1 ||
  { cat "$scratch.log"; echo "FAIL: configuring the $kind build without the test packages" >&2; exit 1; }
status=0
if [ "$kind" = packager ] && grep -q -- '-Werror' "$scratch/compile_commands.json"; then
  echo "FAIL: a build without scripts/ treats warnings as errors" >&2
  status=1
fi
for target in kalvendo kalvendo-cli; do
  grep -q "build src/.*$target:" "$scratch/build.ninja" || { echo "FAIL: no $target" >&2; status=1; }
done
if grep -qE '^build (tests|bench)/' "$scratch/build.ninja"; then
  echo "FAIL: tests or benchmarks are built in the $kind build" >&2
  status=1
fi
exit $status
