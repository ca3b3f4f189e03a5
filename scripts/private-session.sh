#!/usr/bin/env bash
# Sourced by the end-to-end and benchmark runners: `private_session CMD…` runs
# CMD in a virtual display (Xvfb) on a private session bus, with a home of its
# own. The bus starts the desktop services the program asks for (the keyring,
# dconf) with the caller's environment, so they keep their files under that
# home, not the user's; temporary files go there too. The home is removed once
# every process started in it has ended.

# Process ids whose environment holds the line $1.
_processes_with() {
  grep -slzxF -- "$1" /proc/[0-9]*/environ | sed -n 's|^/proc/\([0-9]*\)/environ$|\1|p' |
    grep -vx "$$" || true
}

private_session() {
  local run status=0 left waited=0
  run=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-session-XXXXXX")
  mkdir -p "$run/home" "$run/tmp" "$run/runtime"
  chmod 700 "$run/runtime"
  (
    export HOME="$run/home" TMPDIR="$run/tmp" XDG_RUNTIME_DIR="$run/runtime"
    export XDG_DATA_HOME="$run/home/.local/share" XDG_CACHE_HOME="$run/home/.cache"
    export XDG_CONFIG_HOME="$run/home/.config"
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$@"
  ) || status=$?
  # The bus's services end with it, a moment later.
  while left=$(_processes_with "HOME=$run/home") && [ -n "$left" ]; do
    if [ "$waited" -ge 300 ]; then
      echo "session: processes $(echo $left) still run in $run; ending them" >&2
      # shellcheck disable=SC2086
      kill $left 2>/dev/null || true
      sleep 1
      break
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  if [ "${KELVORIN_E2E_KEEP:-}" = 1 ]; then
    echo "session: kept $run" >&2
  else
    rm -rf "$run"
  fi
  return "$status"
}
