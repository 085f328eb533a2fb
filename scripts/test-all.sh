#!/usr/bin/env bash
# Builds and runs every check: release tests, ASan+UBSan tests, TSan tests, the 32-bit
# ARM tests under qemu-user, the benchmarks once, and every fuzz target.
# JOBS sets the parallel build, test and fuzz jobs (default: every core).
set -euo pipefail  # pipefail: a failing ctest fails its tee pipeline
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
status=0
passed=0
failed=0
step() { echo; echo "=== $*"; }
# Runs ctest for one build and adds its counts to the totals.
run_ctest() {
  local dir=$1 log
  log=$(mktemp)
  if ! ctest --test-dir "$dir" -j "$jobs" --output-on-failure 2>&1 | tee "$log"; then status=1; fi
  local line total bad
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$line" ]; then status=1; failed=$((failed + 1)); rm -f "$log"; return; fi
  bad=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/')
  total=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/')
  passed=$((passed + total - bad))
  failed=$((failed + bad))
  rm -f "$log"
}

# A plain configure, as the README gives it, in a fresh folder and without
# JAVA_HOME: the JDK must be found from the javac on PATH.
step "plain configure without JAVA_HOME"
plain=$(mktemp -d)
if ! env -u JAVA_HOME cmake -S . -B "$plain" > "$plain.log" 2>&1; then
  cat "$plain.log"; status=1; failed=$((failed + 1))
fi
rm -rf "$plain" "$plain.log"

# The release build and its JVM test run without JAVA_HOME too. With the
# pinned compilers, the release build has no warnings and keeps none.
step "release build and tests (configured without JAVA_HOME, warnings as errors)"
env -u JAVA_HOME KELVO_WERROR=ON bash scripts/build.sh release
run_ctest build/release

# The other builds take the JDK that JAVA_HOME names (/usr/lib/jvm holds
# others too).
export JAVA_HOME=/usr/lib/jvm/java-17-openjdk-amd64

# The JVM bridge test of this build preloads the ASan runtime into the JVM
# and sets its own ASAN_OPTIONS for it (tests/jvm/run_harness.cmake).
step "ASan + UBSan build and tests"
bash scripts/build.sh asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
run_ctest build/asan
unset ASAN_OPTIONS UBSAN_OPTIONS

step "ThreadSanitizer build and tests"
bash scripts/build.sh tsan
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run_ctest build/tsan
unset TSAN_OPTIONS

step "32-bit ARM build and tests under qemu-user"
bash scripts/build.sh armhf
run_ctest build/armhf

if [ -d build/release/bench ]; then
  step "benchmarks (once, tiny budget)"
  for b in build/release/bench/*_bench; do
    [ -x "$b" ] && { "$b" --benchmark_min_time=0.01 || status=1; }
  done
fi

step "fuzz targets"
bash scripts/build.sh fuzz
if bash scripts/fuzz-all.sh; then :; else status=1; failed=$((failed + 1)); fi

echo
if [ "$status" -eq 0 ]; then echo "all checks passed"; else echo "some checks FAILED"; fi
echo "tests: $passed passed, $failed failed"
exit "$status"
