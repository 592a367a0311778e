#!/usr/bin/env bash
# The installed window in a desktop session of its own (Xvfb and a window manager):
# started from its desktop entry with a catalogue, as a file manager starts it, it
# opens that catalogue; its rows copied with Ctrl+A and Ctrl+C are read by another
# program (xclip) as the files' URLs, for names with blanks, '#', '%', UTF-8 and
# Latin-1 bytes.
#   check_desktop_session.sh BUILD_DIR APP_ID
set -euo pipefail
build=$1 id=$2
missing=()
for tool in xvfb-run openbox xdotool xclip gio; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ -n "${CI:-}" ] && { echo "FAIL: missing ${missing[*]} (scripts/deps test installs them)" >&2; exit 1; }
  echo "missing ${missing[*]}: not checked"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch/root cmake --install "$build" --prefix /usr >/dev/null

# Files whose names need every kind of escape in a URL.
samples="$scratch/my samples"
mkdir -p "$samples"
names=("kick 01.wav" "snare#2.wav" "100%.wav" $'Stra\xc3\x9fe.wav' $'\xe9t\xe9.wav')
catalogue=$scratch/drums.kvd
{
  printf '%s\r\n' "${#names[@]}"
  for name in "${names[@]}"; do
    : >"$samples/$name"
    printf '%s,%s,0,0,01.01.26,1,44100,16,0,,HDD\r\n' "$name" "$samples"
  done
} >"$catalogue"

# The URL of a path as RFC 3986 writes it: every byte but the unreserved ones,
# the separator and the sub-delimiters percent-encoded.
url() {
  local out=file:// hex byte
  for hex in $(printf '%s' "$1" | od -An -v -tx1); do
    byte=$(printf "\\x$hex")
    case $byte in
    [A-Za-z0-9] | [-._~/!\$\&\'\(\)*+,\;=:@]) out+=$byte ;;
    *) out+=%${hex^^} ;;
    esac
  done
  printf '%s\n' "$out"
}
for name in "${names[@]}"; do url "$samples/$name"; done | sort >"$scratch/expected"

cat >"$scratch/session.sh" <<SESSION
set -euo pipefail
openbox >/dev/null 2>&1 &
sleep 1
export PATH=$scratch/root/usr/bin:\$PATH XDG_CONFIG_HOME=$scratch/config LANG=C LC_ALL=C
gio launch "$scratch/root/usr/share/applications/$id.desktop" "$catalogue" >/dev/null 2>&1 &
window=
for _ in \$(seq 100); do
  window=\$(xdotool search --name '^Kalvendo 1\.0 - drums\.kvd\$' 2>/dev/null | head -1) || true
  [ -n "\$window" ] && break
  sleep 0.1
done
[ -n "\$window" ] || { echo "FAIL: no window 'Kalvendo 1.0 - drums.kvd' came up"; xdotool search --name Kalvendo getwindowname %@ 2>/dev/null; exit 1; }
xdotool windowactivate --sync "\$window" 2>/dev/null || true
sleep 0.5
xdotool key --clearmodifiers ctrl+a ctrl+c
sleep 0.5
xclip -o -selection clipboard -t text/uri-list | tr -d '\r' | sed '/^\$/d' | sort >"$scratch/copied"
pkill -f "$scratch/root/usr/bin/kalvendo" || true
SESSION
xvfb-run -a -s '-screen 0 1280x800x24' bash "$scratch/session.sh"
if ! diff -u "$scratch/expected" "$scratch/copied"; then
  echo "FAIL: the clipboard's text/uri-list is not the rows' files" >&2
  exit 1
fi
echo "the window started from its desktop entry opened the catalogue; xclip read every row's URL"
