#!/usr/bin/env bash
# Builds and runs every check: release tests, ASan+UBSan tests, the 32-bit
# ARM tests under qemu-user, the benchmarks once, and every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
status=0
step() { echo; echo "=== $*"; }

step "release build and tests"
bash scripts/build.sh release
ctest --test-dir build/release -j "$jobs" --output-on-failure || status=1

step "ASan + UBSan build and tests"
bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan -j "$jobs" --output-on-failure || status=1

step "32-bit ARM build and tests under qemu-user"
bash scripts/build.sh armhf
ctest --test-dir build/armhf -j "$jobs" --output-on-failure || status=1

if [ -d build/release/bench ]; then
  step "benchmarks (once, tiny budget)"
  for b in build/release/bench/*_bench; do
    [ -x "$b" ] && { "$b" --benchmark_min_time=0.01 || status=1; }
  done
fi

step "fuzz targets"
bash scripts/build.sh fuzz
bash scripts/fuzz-all.sh || status=1

echo
if [ "$status" -eq 0 ]; then echo "all checks passed"; else echo "some checks FAILED"; fi
exit "$status"
