#!/bin/sh
# The Windows check refuses a core that would not build for Windows: a system header included in
# core/, and a core source that does not compile with mingw-w64, each named in its message.
# Usage: test-check-windows-sources.sh <check script> <nlohmann include root> <QtCore include folder>...
set -eu
check="$1"
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

run_case() {
  name="$1"
  expected="$2"
  shift 2
  if sh "$check" "$work/$name/src" "$@" >"$work/$name.out" 2>&1; then
    echo "$name: the check passed a core that does not build for Windows" >&2
    failures=$((failures + 1))
  elif ! grep -q -F "$expected" "$work/$name.out"; then
    echo "$name: the check failed without naming the cause ($expected):" >&2
    cat "$work/$name.out" >&2
    failures=$((failures + 1))
  fi
}

mkdir -p "$work/header/src/core" "$work/call/src/core"
printf '#include <string>\nint fine() { return 1; }\n' >"$work/header/src/core/fine.cpp"
printf '#include <sys/stat.h>\nint mode() { return 0; }\n' >"$work/header/src/core/stat_user.cpp"
printf '#include <string>\nint fine() { return 1; }\n' >"$work/call/src/core/fine.cpp"
printf '#include <string>\nint child() { return ::fork(); }\n' >"$work/call/src/core/forks.cpp"

run_case header "stat_user.cpp:1:#include <sys/stat.h>" "$@"
run_case call "core sources that do not compile for Windows: forks.cpp" "$@"
[ "$failures" -eq 0 ] && echo "the Windows check refuses both faults"
exit "$failures"
