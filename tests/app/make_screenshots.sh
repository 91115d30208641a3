#!/usr/bin/env bash
# Renders the dialogs, a message box, the styled widgets, the tables with their editors open and
# every picture to PNG under the offscreen platform, for a person to look at.
# Usage: tests/app/make_screenshots.sh [build dir] [output dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/screenshots}"
cmake --build "$build" --target ui_screenshots -j3
QT_QPA_PLATFORM=offscreen "$build/bin/ui_screenshots" "$out"
