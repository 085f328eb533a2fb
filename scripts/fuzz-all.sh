#!/usr/bin/env bash
# Runs every fuzz target for a short, bounded time from the seed corpus that
# the test writers generate. Fails when any target finds a crash. FUZZ_SECONDS
# sets each target's time (default 30), JOBS the targets run at once (default:
# every core).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-30}
seeds=build/fuzz-seeds
work=build/fuzz-work
rm -rf "$seeds" "$work"
build/release/tests/kelvo_seedgen "$seeds"
mkdir -p "$work"
targets=$(find build/fuzz/fuzz -maxdepth 1 -type f -name '*_fuzzer' -perm -u+x | sort)
[ -n "$targets" ] || { echo "no fuzz targets built" >&2; exit 1; }
run_one() {
  t=$1; seconds=$2; seeds=$3; work=$4
  name=$(basename "$t")
  corpus="$work/$name"
  mkdir -p "$corpus"
  [ -d "$seeds/$name" ] && cp "$seeds/$name"/* "$corpus"/ 2>/dev/null || true
  if "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
       -artifact_prefix="$work/$name-" -print_final_stats=0 "$corpus" > "$work/$name.log" 2>&1; then
    echo "fuzz ok: $name ($(ls "$corpus" | wc -l) inputs)"
  else
    echo "fuzz FAILED: $name"; tail -n 40 "$work/$name.log"; return 1
  fi
}
export -f run_one
printf '%s\n' $targets | xargs -P "${JOBS:-$(nproc)}" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$seeds" "$work"
