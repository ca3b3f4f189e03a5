#!/usr/bin/env bash
# Runs every benchmark; each prints its figures as ratios against a peer measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."
ran=0
if [ -x build/bench/engine_bench ]; then build/bench/engine_bench; ran=1; fi
for b in bench/view/*.bench.ts; do
  [ -e "$b" ] || continue
  npx tsx "$b" 2>/dev/null || node --experimental-strip-types "$b"
  ran=1
done
[ "$ran" = 1 ] || echo "bench: no benchmarks yet"
