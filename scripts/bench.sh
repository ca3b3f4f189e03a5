#!/usr/bin/env bash
# Runs every benchmark; each prints its figures as ratios against a peer measured in the same run.
set -euo pipefail
cd "$(dirname "$0")/.."

# The native engine against diff --minimal and git diff --no-index --minimal, its page writer,
# and idle memory over release cycles.
if [ -x build/bench/engine_bench ]; then build/bench/engine_bench; fi

# View-layer engines against a JavaScript peer.
for b in bench/view/*.bench.ts; do
  [ -e "$b" ] || continue
  npx tsx "$b"
done

# The diff view in the real program window, under a virtual display.
if command -v xvfb-run >/dev/null && command -v dbus-run-session >/dev/null; then
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- npx tsx bench/e2e/diffView100k.bench.ts ||
    echo "bench: the diff view benchmark in the program window failed"
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- npx tsx bench/e2e/spreadsheet.bench.ts ||
    echo "bench: the spreadsheet benchmark in the program window failed"
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- npx tsx bench/e2e/folders.bench.ts ||
    echo "bench: the folder benchmark in the program window failed"
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- npx tsx bench/e2e/pdf.bench.ts ||
    echo "bench: the PDF benchmark in the program window failed"
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- npx tsx bench/e2e/imageMedia.bench.ts ||
    echo "bench: the image and audio benchmark in the program window failed"
  # Two large texts through the native engine, beside diff --minimal (KELVORIN_BENCH_LARGE_MIB sizes them).
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- npx tsx bench/e2e/largeText.bench.ts ||
    echo "bench: the large text benchmark in the program window failed"
  xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- npx tsx bench/e2e/memory.bench.ts ||
    echo "bench: the library and share link benchmark in the program window failed"
else
  echo "diff view 100k: skipped, xvfb-run or dbus-run-session is missing"
fi
