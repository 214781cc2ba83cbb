#!/bin/sh
# Checks with mingw-w64 (C++20, warnings as errors) that the host builds for Windows from the same
# sources: every file of core/ compiles (syntax only, against this machine's QtCore headers, as no
# Windows Qt is at hand to link with), and the Windows forms of the platform layer compile and link
# into a DLL. Fails when any of them does not.
# Usage: check-windows-sources.sh <host/src> <nlohmann include root> <QtCore include folder>...
set -eu
if [ "$#" -lt 3 ]; then
  echo "usage: $0 <host/src> <nlohmann include root> <QtCore include folder>..." >&2
  exit 2
fi
src="$1"
json_root="$2"
shift 2
# The posix thread model: core uses std::thread and std::mutex, which the win32 model of this
# compiler's library lacks.
cxx="${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "$cxx is missing: scripts/install-deps.sh installs g++-mingw-w64-x86-64" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Only the libraries' own headers: a whole /usr/include would bring this system's C headers in
# place of the Windows ones.
mkdir -p "$out/include"
ln -s "$json_root/nlohmann" "$out/include/nlohmann"
includes="-isystem $out/include"
for dir in "$@"; do
  # A folder of the system's C headers (listed among QtCore's) stays out, for the reason above.
  if [ -e "$dir/stdint.h" ]; then continue; fi
  includes="$includes -isystem $dir"
done

# Core takes the C++ library, QtCore and the JSON library only: no header of a system (every call
# of one lives in platform/), even one that mingw-w64 happens to carry as well.
system_includes=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*\.h>' "$src"/core/*.cpp "$src"/core/*.hpp |
  grep -v -E '<(Q[A-Za-z]*/|nlohmann/)' || true)
if [ -n "$system_includes" ]; then
  echo "system headers included in core:" >&2
  echo "$system_includes" >&2
  exit 1
fi

flags="-std=c++20 -Wall -Wextra -Wpedantic -Werror -I$src"
# Four at a time; each failure leaves the file's name behind.
count=$(ls "$src"/core/*.cpp | wc -l)
: >"$out/failed"
export cxx flags includes out
# shellcheck disable=SC2016
ls "$src"/core/*.cpp | xargs -P 4 -I '{}' sh -c \
  '$cxx $flags $includes -fsyntax-only "$1" || basename "$1" >>"$out/failed"' sh '{}'
if [ -s "$out/failed" ]; then
  echo "core sources that do not compile for Windows: $(sort "$out/failed" | tr '\n' ' ')" >&2
  exit 1
fi

objects=""
for file in "$src"/platform/*_windows.cpp "$src"/platform/registry_text.cpp "$src"/core/utf8_text.cpp; do
  object="$out/$(basename "$file").o"
  # shellcheck disable=SC2086
  if ! "$cxx" $flags -c "$file" -o "$object"; then
    echo "platform source does not compile for Windows: $file" >&2
    exit 1
  fi
  objects="$objects $object"
done
# shellcheck disable=SC2086
"$cxx" -shared -o "$out/glsm_platform_windows.dll" $objects -ladvapi32 -lshell32 -lole32 -luuid
echo "$count core sources compile for Windows; the Windows platform sources compile and link"
