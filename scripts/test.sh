#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# With CI=true: warnings are errors, and the fuzz targets run for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
# Relative paths in the compiler cache, so builds in other clones reuse it.
export CCACHE_BASEDIR="$PWD"

bash scripts/install-deps.sh

werror=OFF
if [ "${CI:-}" = "true" ]; then
  werror=ON
fi

echo "== format check"
bash scripts/check-format.sh

echo "== build (dev preset)"
cmake --preset dev -DTAVIK_WARNINGS_AS_ERRORS=$werror
cmake --build --preset dev

if [ "${CI:-}" = "true" ] || [ "${TAVIK_FUZZ:-}" = "1" ]; then
  echo "== fuzz targets (short bounded runs)"
  bash scripts/fuzz.sh "${TAVIK_FUZZ_SECONDS:-20}"
fi

echo "== tests"
ctest --preset dev --timeout 300
