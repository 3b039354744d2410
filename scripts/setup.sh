#!/usr/bin/env bash
# Installs what ZOLT needs to build, test and run on Debian (run as root).
# Does nothing when everything is already there. Prints one line per set of
# packages it installs; apt-get's own output goes to the log file it names
# (ZOLT_SETUP_LOG, by default setup.log in the system's temporary folder).
set -euo pipefail

# One set per line: a name, then its packages.
SETS=(
  "build tools: build-essential cmake ninja-build ccache pkg-config"
  "compilers and formatter: clang libclang-rt-14-dev clang-format"
  "test and benchmark libraries: libgtest-dev libgmock-dev libbenchmark-dev"
  "window, OpenGL and images: libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libstb-dev"
  "fonts: fonts-dejavu-core"
  "Windows cross compilers (header check): g++-mingw-w64-x86-64 g++-mingw-w64-i686"
)

LOG="${ZOLT_SETUP_LOG:-${TMPDIR:-/tmp}/setup.log}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Runs an apt-get command with its output in the log; on failure shows the
# end of the log and stops.
apt_quiet() {
  if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get "$@" >>"$LOG" 2>&1; then
    echo "setup: apt-get $1 failed; the end of $LOG:"
    tail -n 20 "$LOG"
    exit 1
  fi
}

updated=0
for set in "${SETS[@]}"; do
  name="${set%%:*}"
  read -ra packages <<<"${set#*:}"
  missing=()
  for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && continue
  if [ $updated -eq 0 ]; then
    : >"$LOG"
    echo "setup: apt-get output goes to $LOG"
    apt_quiet update
    updated=1
  fi
  echo "setup: installing $name (${missing[*]})"
  apt_quiet install -y --no-install-recommends "${missing[@]}"
done
