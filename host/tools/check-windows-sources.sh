#!/bin/sh
# Compiles the Windows forms of the platform layer with mingw-w64 (C++20, warnings as errors) and
# links them into a DLL, so that they stay buildable on a machine that cannot build for Windows.
# Usage: check-windows-sources.sh <host/src>
set -eu
src="$1"
cxx="${MINGW_CXX:-x86_64-w64-mingw32-g++}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "$cxx is missing: scripts/install-deps.sh installs g++-mingw-w64-x86-64" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
objects=""
for file in "$src"/platform/*_windows.cpp "$src"/platform/registry_text.cpp "$src"/core/utf8_text.cpp; do
  object="$out/$(basename "$file").o"
  "$cxx" -std=c++20 -Wall -Wextra -Wpedantic -Werror -I"$src" -c "$file" -o "$object"
  objects="$objects $object"
done
# shellcheck disable=SC2086
"$cxx" -shared -o "$out/glsm_platform_windows.dll" $objects -ladvapi32
echo "Windows platform sources compile and link"
