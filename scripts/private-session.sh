#!/usr/bin/env bash
# Sourced by the end-to-end and benchmark runners: `private_session CMD…` runs
# CMD in a virtual display (Xvfb) of its own on a private session bus, with a home of its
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
    # Every process of the session carries this, also those given a home of their own below it
    # (each end-to-end file's display and bus): by it the ones left at the end are found.
    export KELVORIN_SESSION="$run"
    export XDG_DATA_HOME="$run/home/.local/share" XDG_CACHE_HOME="$run/home/.cache"
    export XDG_CONFIG_HOME="$run/home/.config"
    # A fresh home has no record of npm's last update check; it would ask and print each time.
    export NPM_CONFIG_UPDATE_NOTIFIER=false
    # The display server picks a free display itself (-displayfd) and says which once it
    # listens, so runs started at the same moment, of this tree or another, never take one
    # display (xvfb-run -a looks for a free one first and then starts, which two runs can do
    # at once; the second's window then fails on the first's authorization).
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3> "$run/display" 2> "$run/xvfb.log" &
    xvfb=$!
    until [ -s "$run/display" ]; do
      if ! kill -0 "$xvfb" 2> /dev/null; then
        cat "$run/xvfb.log" >&2
        echo "session: the virtual display did not start" >&2
        exit 1
      fi
      sleep 0.05
    done
    export DISPLAY=":$(head -n 1 "$run/display")"
    trap 'kill "$xvfb" 2> /dev/null' EXIT
    dbus-run-session -- "$@"
  ) || status=$?
  # The bus's services end with it, a moment later; what is still running
  # after half a minute is ended, and waited for, before the home goes.
  while left=$(_processes_with "KELVORIN_SESSION=$run") && [ -n "$left" ]; do
    if [ "$waited" -eq 300 ]; then
      echo "session: processes $(echo $left) still run in $run; ending them" >&2
      # shellcheck disable=SC2086
      kill $left 2>/dev/null || true
    elif [ "$waited" -ge 400 ]; then
      # shellcheck disable=SC2086
      kill -KILL $left 2>/dev/null || true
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
