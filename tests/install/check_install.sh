#!/usr/bin/env bash
# Checks what Kalvendo installs, the way the desktop and Debian's tools see it:
#   check_install.sh tree BUILD_DIR APP_ID VERSION     the tree `cmake --install` writes
#   check_install.sh package SOURCE_DIR APP_ID VERSION the .deb that scripts/package builds,
#                                                      with Debian's flags and warnings as
#                                                      errors: lintian, its dependencies,
#                                                      and its payload
# Either way the programs then run from the scratch root, with no display.
set -euo pipefail
mode=$1 dir=$2 id=$3 version=$4
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_equal() { # what expected actual
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

build_root() {
  if [ "$mode" = tree ]; then
    DESTDIR=$root cmake --install "$dir" --prefix /usr >/dev/null
    return
  fi
  # The package is built exactly as scripts/package builds it, in a folder of its own.
  "$dir/scripts/package" "$scratch/package" >"$scratch/package.log" 2>&1 ||
    { cat "$scratch/package.log"; fail "scripts/package"; exit 1; }
  deb=$(tail -1 "$scratch/package.log")
  [ "$deb" = "$scratch/package/kalvendo_${version}_$(dpkg --print-architecture).deb" ] && [ -f "$deb" ] ||
    { cat "$scratch/package.log"; fail "scripts/package wrote no kalvendo_${version}_*.deb"; exit 1; }
  grep -q -- '-Werror' "$scratch/package/compile_commands.json" ||
    fail "the package is not built with warnings as errors"
  grep -q -- '-D_FORTIFY_SOURCE=2' "$scratch/package/compile_commands.json" ||
    fail "the package is not built with Debian's flags"
  echo "lintian $(basename "$deb"):"
  lintian --fail-on error,warning --pedantic "$deb" 2>/dev/null || fail "lintian reports errors or warnings"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in libqt6widgets6 libsndfile1 libpulse0 libxxhash0 libsqlite3-0 qt6-wayland fonts-liberation; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
  done
  dpkg-deb -x "$deb" "$root"
}

check_files() {
  local file
  for file in bin/kalvendo bin/kalvendo-cli \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/mime/packages/$id.xml share/icons/hicolor/scalable/apps/$id.svg \
    share/man/man1/kalvendo.1.gz share/man/man1/kalvendo-cli.1.gz \
    share/doc/kalvendo/copyright share/doc/kalvendo/changelog.gz; do
    [ -s "$root/usr/$file" ] || fail "missing /usr/$file"
  done
  local size png
  for size in 16 22 24 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png
    if [ ! -s "$png" ]; then
      fail "missing $size px icon"
      continue
    fi
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    read -r -a b < <(od -An -tu1 -j16 -N8 "$png")
    expect_equal "$size px icon's width and height" "$size $size" \
      "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3])) $(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
  done
}

desktop_key() { sed -n "s/^$1=//p" "$root/usr/share/applications/$id.desktop"; }

check_desktop_files() {
  local desktop=$root/usr/share/applications/$id.desktop
  local metainfo=$root/usr/share/metainfo/$id.metainfo.xml
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  local report
  report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
  grep -E '^(E|W|I):' <<<"$report" && fail "appstreamcli validate has errors, warnings or hints"
  echo "appstreamcli validate: $(tail -1 <<<"$report")"

  expect_equal "desktop Exec" "kalvendo %f" "$(desktop_key Exec)"
  expect_equal "desktop Icon" "$id" "$(desktop_key Icon)"
  expect_equal "desktop MimeType" "application/x-kalvendo-catalogue;" "$(desktop_key MimeType)"
  # The window's X11 class is the application's name, which docks match to the entry.
  expect_equal "desktop StartupWMClass" "Kalvendo" "$(desktop_key StartupWMClass)"
  [ -n "$(desktop_key 'Name\[de\]')" ] && [ -n "$(desktop_key 'Comment\[de\]')" ] ||
    fail "desktop entry has no German name or comment"
  grep -q '<summary xml:lang="de">' "$metainfo" || fail "metainfo has no German summary"
  local picture
  picture=$(sed -n 's|.*<image>[^<]*/\(docs/screenshots/[^<]*\)</image>.*|\1|p' "$metainfo")
  [ -n "$picture" ] && [ -s "$source_tree/$picture" ] ||
    fail "metainfo's screenshot '$picture' is not a picture in the source tree"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "metainfo does not launch $id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
  grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" ||
    fail "metainfo licence"

  # The file type as a file manager sees it once the MIME database is rebuilt.
  cp -r "$root/usr/share/mime" "$scratch/mime"
  update-mime-database "$scratch/mime" >/dev/null 2>&1
  grep -qx "50:application/x-kalvendo-catalogue:\*\.kvd" "$scratch/mime/globs2" ||
    fail "*.kvd is not application/x-kalvendo-catalogue"
  grep -q 'Kalvendo sample catalogue' "$scratch/mime/application/x-kalvendo-catalogue.xml" ||
    fail "catalogue type has no comment"
}

# The tokens of usage lines: the program's commands and options, without the
# placeholders in capitals or brackets.
usage_tokens() {
  tr -s ' []|' '\n' | grep -E '^(-[a-z]|--[a-z][a-z-]*|info|list|scan|analyse|facts|duplicates)$' | sort -u
}

check_manual_agrees() { # program
  local help synopsis
  # Usage lines start with the program's name, or continue one with an option.
  help=$(run_bare "$root/usr/bin/$1" --help | grep -E "^ +($1( |$)|[[-])" | usage_tokens)
  # The manual's synopsis, with its font changes and escaped minus signs undone.
  synopsis=$(gzip -dc "$root/usr/share/man/man1/$1.1.gz" | sed -n '/^\.SH SYNOPSIS/,/^\.SH /p' |
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/^\.[A-Z]* *//' | usage_tokens)
  expect_equal "$1 --help and $1(1) name the same commands and options" \
    "$(echo $help)" "$(echo $synopsis)"
}

run_bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

le() { # value bytes: little-endian bytes
  local i
  for ((i = 0; i < $2; i++)); do printf "\\x$(printf %02x $((($1 >> (8 * i)) & 255)))"; done
}

check_programs() {
  expect_equal "kalvendo --version" "kalvendo $version" "$(run_bare "$root/usr/bin/kalvendo" --version)"
  expect_equal "kalvendo-cli --version" "kalvendo-cli $version" \
    "$(run_bare "$root/usr/bin/kalvendo-cli" --version)"
  run_bare "$root/usr/bin/kalvendo" --help | grep -q '^Usage:' || fail "kalvendo --help"
  check_manual_agrees kalvendo
  check_manual_agrees kalvendo-cli
  # One second of 16-bit stereo at 44100 Hz.
  local wav=$scratch/one-second.wav
  {
    printf RIFF
    le 176436 4
    printf 'WAVEfmt '
    le 16 4; le 1 2; le 2 2; le 44100 4; le 176400 4; le 4 2; le 16 2
    printf data
    le 176400 4
    head -c 176400 /dev/zero
  } >"$wav"
  expect_equal "kalvendo-cli info" "$(printf '%s\t176436\t2\t44100\t16\t1000' "$wav")" \
    "$(run_bare "$root/usr/bin/kalvendo-cli" info "$wav")"
}

build_root
check_files
check_desktop_files
check_programs
if [ "$failures" -gt 0 ]; then
  echo "$failures checks of the installed $mode failed" >&2
  exit 1
fi
echo "the installed $mode passes every check"
