#!/usr/bin/env bash
# Runs the end-to-end tests against the built program in a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${KELVORIN_PROGRAM:-build/native/kelvorin}
if [ ! -x "$program" ]; then
  echo "e2e: $program is missing; run make native first" >&2
  exit 1
fi
# A private session bus keeps the tests off the user's desktop services.
exec xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session -- npx vitest run --config vitest.e2e.config.ts "$@"
