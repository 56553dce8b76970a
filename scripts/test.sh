#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# With CI=true: warnings are errors, and the fuzz targets run for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
# Relative paths in the compiler cache, so builds in other clones reuse it; the build folder
# stays out of the cache's key too (ccache hashes it for builds with debug information).
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true

bash scripts/install-deps.sh

werror=OFF
if [ "${CI:-}" = "true" ]; then
  werror=ON
fi

echo "== format check"
bash scripts/check-format.sh

# The suite runs under AddressSanitizer and UndefinedBehaviorSanitizer, so that every run
# is sanitizer-clean; the benchmarks are built too, so that they keep compiling.
echo "== build (asan preset)"
cmake --preset asan -DTAVIK_WARNINGS_AS_ERRORS=$werror -DTAVIK_BUILD_BENCH=ON
cmake --build --preset asan

if [ "${CI:-}" = "true" ] || [ "${TAVIK_FUZZ:-}" = "1" ]; then
  echo "== fuzz targets (short bounded runs)"
  bash scripts/fuzz.sh "${TAVIK_FUZZ_SECONDS:-20}"
fi

echo "== tests (asan preset; the soak test has the label \"soak\")"
ctest --preset asan --timeout 600

# The Debian package: a release build of the program alone, its contents and a first start.
bash scripts/check-package.sh
