#!/usr/bin/env bash
# Installs the Debian and npm packages Glossmith needs and that are missing.
#
#   scripts/install-deps.sh run    what building and running the editor needs
#   scripts/install-deps.sh test   that, and what the tests need (the default)
#
# apt, dpkg and npm write to build/install.log; the console gets one line per step and, when a
# step fails, the last lines of the log.
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the editor. xvfb and xauth serve `make run` on a machine without a display.
# The DejaVu and Nanum fonts give the font list installed families in Latin and Hangul; Qt's own
# translations put the buttons and labels of the file dialogs in the interface language.
RUN_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  libqt6webenginecore6-bin libgl-dev
  nlohmann-json3-dev libbrotli-dev
  xvfb xauth
  fonts-dejavu-core fonts-nanum
  qt6-translations-l10n
)

# The tests: GoogleTest for the host, Debian's Chromium for the page, a window manager and X tools
# for the end-to-end runs, ibus with its Hangul engine for typing Korean through a real input method,
# trayer as a notification area for the tray, mingw-w64 to compile-check the Windows sources.
# Node.js is added below when it is absent.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  chromium fonts-noto-color-emoji
  openbox x11-utils xdotool xclip imagemagick brotli
  ibus ibus-hangul dbus-x11
  trayer g++-mingw-w64-x86-64
)

mode=${1:-test}
case $mode in
  run) packages=("${RUN_PACKAGES[@]}") ;;
  test)
    packages=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
    # Node.js may come from elsewhere than Debian (it does on our machines); only install it when absent.
    command -v node >/dev/null 2>&1 || packages+=(nodejs)
    command -v npm >/dev/null 2>&1 || packages+=(npm)
    ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

mkdir -p build
LOG=build/install.log
: >"$LOG"

# Runs one step with its output in the log; on a failure shows the log's tail and stops.
step() {
  local title=$1; shift
  echo "install: $title"
  echo "=== $title: $*" >>"$LOG"
  if ! "$@" >>"$LOG" 2>&1 </dev/null; then
    echo "install: FAILED: $title; the last lines of $LOG:" >&2
    tail -n 25 "$LOG" >&2
    exit 1
  fi
}

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=()
  [ "$(id -u)" -eq 0 ] || SUDO=(sudo)
  # Another apt on the machine holds the lock for a while: wait for it rather than fail.
  APT=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -o Dpkg::Use-Pty=0)
  step "updating the Debian package lists" "${APT[@]}" update
  step "installing ${#missing[@]} Debian packages (${missing[*]})" \
    "${APT[@]}" install -y --no-install-recommends "${missing[@]}"
fi

if [ "$mode" = test ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    step "installing the npm packages of package-lock.json" npm ci --no-audit --no-fund --loglevel=error
  fi
fi
