#!/usr/bin/env bash
# Rebuilds every picture of resources/ from the SVG sources: make_svgs.py writes the SVGs,
# render_artwork turns them into the PNGs and icon.ico. Needs qt6-base-dev and qt6-svg-dev.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
python3 "$here/make_svgs.py"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++17 -fPIC -DRESOURCES_DIR="\"$here/..\"" "$here/render_artwork.cpp" -o "$tmp/render_artwork" \
  $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/render_artwork"
