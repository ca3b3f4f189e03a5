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
# A private session bus and home keep the tests off the user's desktop services and files.
private_session npx vitest run --config vitest.e2e.config.ts "$@"
