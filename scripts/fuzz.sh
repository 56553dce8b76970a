#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target]
# Inputs go up to 1 MiB (a lane line may be that long), and the first report of
# undefined behaviour stops a target and fails the run, like a crash does.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzzers

shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz targets yet"
  exit 0
fi
for bin in "${targets[@]}"; do
  [ -f "$bin" ] && [ -x "$bin" ] || continue
  name=$(basename "$bin")
  work="build/fuzz/corpus-work/$name"
  mkdir -p "$work"
  seeds=()
  if [ -d "fuzz/corpus/$name" ]; then
    seeds=("fuzz/corpus/$name")
  fi
  echo "fuzz: $name for ${seconds}s"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$bin" "$work" "${seeds[@]}" -max_total_time="$seconds" -max_len=1048576 -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=0 -artifact_prefix="build/fuzz/$name-" 2>"build/fuzz/$name.log" || {
    echo "fuzz: $name found a failure:" >&2
    tail -50 "build/fuzz/$name.log" >&2
    exit 1
  }
done
echo "fuzz: no findings"
