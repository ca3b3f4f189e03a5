#!/usr/bin/env bash
# Runs every benchmark; each prints its figures as ratios against a peer measured in the same run.
# With --smoke (part of `make test`) each runs once at a tiny size instead: the figures then say
# nothing, but a benchmark that fails or cannot run fails the whole run, so none can rot unseen.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --smoke ]; then
  export KELVORIN_BENCH_SMOKE=1
  echo "bench: smoke run, every benchmark once at a tiny size (its figures say nothing)"
fi
# shellcheck source=scripts/private-session.sh
. scripts/private-session.sh

failed=()
# Runs one benchmark, noting its failure and going on with the next.
bench() {
  local name=$1 start=$SECONDS
  shift
  "$@" || { echo "bench: $name failed" >&2; failed+=("$name"); }
  echo "bench: $name took $((SECONDS - start)) s"
}

# The native engine against diff --minimal and git diff --no-index --minimal, its page writer,
# idle memory over release cycles, and git_diff against plain git diff; its files go under a
# folder of the run, removed afterwards.
# The smoke run takes the one built beside the tests (KELVORIN_ENGINE_BENCH).
engine_bench=${KELVORIN_ENGINE_BENCH:-build/bench/engine_bench}
if [ -x "$engine_bench" ]; then
  data=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-bench-XXXXXX")
  bench "native engine" env KELVORIN_BENCH_DIR="$data/engine" "$engine_bench"
  rm -rf "$data"
else
  echo "bench: $engine_bench is missing (make bench builds it)" >&2
  failed+=("native engine")
fi

# View-layer engines against a JavaScript peer.
for b in bench/view/*.bench.ts; do
  bench "$b" npx tsx "$b"
done

# The program window, each benchmark in a virtual display and on a session bus of its own,
# whose keyring and other desktop services keep their files under the benchmark's own home.
# A measuring run takes them one at a time, so that none disturbs another's figures; the smoke
# run's figures say nothing, and there they run side by side, one per four cores (at least
# one), each printing once it has ended.
window=(diffView100k spreadsheet folders pdf imageMedia largeText memory intakeResponsiveness editCopy)
if [ "${KELVORIN_BENCH_SMOKE:-}" = 1 ]; then
  at_once=$(($(nproc) / 4))
  [ "$at_once" -ge 1 ] || at_once=1
  logs=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-bench-logs-XXXXXX")
  for b in "${window[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
    (
      start=$SECONDS
      status=0
      private_session npx tsx "bench/e2e/$b.bench.ts" > "$logs/$b.log" 2>&1 || status=$?
      echo "bench: $b took $((SECONDS - start)) s" >> "$logs/$b.log"
      echo "$status" > "$logs/$b.status"
    ) &
  done
  wait
  for b in "${window[@]}"; do
    cat "$logs/$b.log"
    if [ "$(cat "$logs/$b.status" 2> /dev/null)" != 0 ]; then
      echo "bench: $b failed" >&2
      failed+=("$b")
    fi
  done
  rm -rf "$logs"
else
  for b in "${window[@]}"; do
    bench "$b" private_session npx tsx "bench/e2e/$b.bench.ts"
  done
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "bench: failed: ${failed[*]}" >&2
  exit 1
fi
