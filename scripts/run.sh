#!/usr/bin/env bash
# Installs what is missing, builds the demo and starts it: the program's window with a
# simulated target and a simulated lane server on loopback, found by its device search.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true

bash scripts/install-deps.sh

cmake --preset dev
cmake --build --preset dev --target tavik-et-demo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec build/dev/tools/tavik-et-demo
