#!/usr/bin/env bash
# A save reaches the disk in the order that survives a power cut: the new file's
# bytes are synced before it is renamed over the catalogue, and the catalogue's
# folder is synced after the rename, so that the rename itself is kept. Watched in
# the system calls of a real kalvendo-cli scan, first of a new catalogue and then
# over an existing one.
#   check_save_sync.sh KALVENDO_CLI
set -euo pipefail
cli=$1
if ! command -v strace >/dev/null; then
  [ -n "${CI:-}" ] && { echo "FAIL: strace is missing (scripts/deps test installs it)" >&2; exit 1; }
  echo "strace is missing: not checked"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/samples" "$scratch/catalogues"
# A WAV header of one channel, 44100 Hz, 16 bits and no frames.
printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00data\x00\x00\x00\x00' \
  >"$scratch/samples/kick.wav"
folder=$scratch/catalogues
failures=0
for round in new over-an-old-one; do
  # LeakSanitizer cannot work under ptrace: a sanitized build is traced without it.
  # Without the analysis: SQLite syncs the folder when it writes the facts file after
  # the catalogue, which would hide a save that does not sync it itself.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -y -qq -e trace=fsync,fdatasync,rename,renameat,renameat2 -o "$scratch/trace" \
    "$cli" scan --no-analysis -o "$folder/drums.kvd" "$scratch/samples" >/dev/null
  # The calls of the save, in order: "sync PATH" and "rename FROM TO".
  calls=$(sed -n -E \
    -e 's/^[0-9]+ +f(data)?sync\([0-9]+<([^>]*)>\).*= 0$/sync \2/p' \
    -e 's/^[0-9]+ +rename(at2?)?\(([A-Z_0-9]+, )?"([^"]*)", ([A-Z_0-9]+, )?"([^"]*)".*= 0$/rename \3 \5/p' \
    "$scratch/trace")
  rename=$(grep -n '^rename ' <<<"$calls" | grep " $folder/drums.kvd\$" | head -1) ||
    { echo "FAIL ($round): no rename onto the catalogue:"; cat "$scratch/trace"; exit 1; }
  at=${rename%%:*}
  temporary=$(cut -d' ' -f2 <<<"${rename#*:}")
  head -n $((at - 1)) <<<"$calls" | grep -qxF "sync $temporary" ||
    { echo "FAIL ($round): $temporary is not synced before it is renamed"; failures=$((failures + 1)); }
  tail -n +$((at + 1)) <<<"$calls" | grep -qxF "sync $folder" ||
    { echo "FAIL ($round): the folder $folder is not synced after the rename"; failures=$((failures + 1)); }
done
echo "$calls"
exit $((failures > 0))
