#!/usr/bin/env bash
# Compiles the Windows-only sources (kept free of Qt) with the MinGW-w64 cross compiler, so the
# Windows form is known to build even though CI runs on Linux. Compile only: nothing is linked.
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=${MINGW_CXX:-x86_64-w64-mingw32-g++}
if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "check-windows-compile: $CXX not found (install g++-mingw-w64-x86-64)" >&2
  exit 1
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

sources=(
  update/cubeprogrammer_dynload_win.cpp
  update/cubeprogrammer_dynload_wrappers.cpp
  update/windriverplatform_win.cpp
)
for src in "${sources[@]}"; do
  echo "check-windows-compile: $src"
  "$CXX" -std=c++17 -Wall -Wextra -Werror -Iupdate -c "$src" -o "$out/$(basename "$src").o"
done
echo "check-windows-compile: ok"
