#!/usr/bin/env bash
# Starts the host under a private Xvfb display, waits, and saves a screenshot of the whole screen.
# Usage: scripts/screenshot-host.sh [out.png] [seconds] [host args...]
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/host-screenshot.png}
wait_s=${2:-6}
shift $(( $# > 2 ? 2 : $# )) || true
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  openbox >/dev/null 2>&1 &
  home=$(mktemp -d); mkdir -m 700 -p "$home/c" "$home/d" "$home/k" "$home/r"
  XDG_CONFIG_HOME=$home/c XDG_DATA_HOME=$home/d XDG_CACHE_HOME=$home/k XDG_RUNTIME_DIR=$home/r HOME=$home \
    build/host/glossmith "${@:3}" >/dev/null 2>&1 &
  pid=$!
  sleep "$2"
  import -window root "$1"
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  rm -rf "$home"
' _ "$out" "$wait_s" "$@"
echo "saved $out"
