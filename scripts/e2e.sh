#!/usr/bin/env bash
# Runs the end-to-end tests against the built program in a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${KELVORIN_PROGRAM:-build/native/kelvorin}
if [ ! -x "$program" ]; then
  echo "e2e: $program is missing; run make native first" >&2
  exit 1
fi
# shellcheck source=scripts/private-session.sh
. scripts/private-session.sh
# A private session and home keep the run off the user's desktop services and files; each test
# file then takes a display, a bus and a home of its own below it (tests/e2e/fileSession.ts), so
# that several run at once (KELVORIN_E2E_WORKERS, see vitest.e2e.config.ts).
private_session npx vitest run --config vitest.e2e.config.ts "$@"
