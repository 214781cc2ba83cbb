#!/usr/bin/env bash
# Runs every suite, even after one fails, and exits non-zero when any failed.
set -u
cd "$(dirname "$0")/.."
status=0
run() {
  echo "==> $*"
  if ! "$@"; then
    echo "FAILED: $*"
    status=1
  fi
}
run make --no-print-directory test-unit
run make --no-print-directory test-host
run make --no-print-directory test-browser
run make --no-print-directory test-e2e
if [ $status -eq 0 ]; then echo "All test suites passed."; else echo "Some test suites failed."; fi
exit $status
