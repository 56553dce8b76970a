#!/usr/bin/env bash
# Installs what is missing, builds the program and the device simulator, starts the
# simulator on loopback and then the program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset dev
cmake --build --preset dev --target tavik-et tavik-sim

build/dev/tools/tavik-sim --target --address 127.0.0.1 --random-shots -1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
build/dev/src/tavik-et
