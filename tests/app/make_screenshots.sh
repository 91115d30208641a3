#!/usr/bin/env bash
# Renders the dialogs, a message box, the styled widgets, the tables with their editors open,
# every picture, and every page of the real window in the computer view and (through the demo's
# simulated Kestil) in the device view, to PNG for a person to look at.
# The window runs on a real X server (Xvfb) when there is one to start, else offscreen.
# Usage: tests/app/make_screenshots.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/screenshots}"
cmake --build "$build" --target ui_screenshots window_screenshots kestil-sim NivlenConfigurator \
  cubeprogrammer_standin -j3
mkdir -p "$out"

xvfb_pid=""
if command -v Xvfb >/dev/null 2>&1; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  sleep 1
  export DISPLAY="$display" QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi

"$build/tests/bin/ui_screenshots" "$out"
"$build/tests/bin/window_screenshots" "$out"
bash "$root/scripts/demo.sh" "$build" "$build/tests/bin/window_screenshots" --device "$out"
