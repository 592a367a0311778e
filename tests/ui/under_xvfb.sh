#!/bin/sh
# Runs a test under a private X server of its own. Without Xvfb or xdotool the test
# is skipped with a message, unless CI is set: there it fails.
for tool in xvfb-run Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: this test needs it"
    [ -n "${CI:-}" ] && exit 1
    exit 77
  fi
done
unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
