#!/usr/bin/env bash
# Two runs of scripts/with-test-services started together each get an X server of their own:
# different displays, and the first to end does not take the other's server with it.
# Arguments: the scripts folder, a test program of an "-x11" folder.
set -uo pipefail
scripts="$1"
program="$2"
filter="XcbGrabConnectionTest.GoesToQtsDisplayAndStaysOpenWhileUsable"

if ! command -v Xvfb >/dev/null 2>&1; then
  case "${CI:-}" in
    "" | false | False | FALSE | 0) echo "Xvfb is not installed"; exit 77 ;;
  esac
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# An Xvfb slow to start, as on a busy machine: a display number picked before the server
# holds it would be picked by both runs.
mkdir "$work/bin"
printf '#!/bin/sh\nsleep 1\nexec "%s" "$@"\n' "$(command -v Xvfb)" >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"

# Each run writes its display, waits, then uses its server. Under CI=true a missing server
# fails the X test instead of skipping it.
run() { # name, seconds to wait
  env -u BRIVANE_TEST_X_DISPLAY -u BRIVANE_TEST_X_SKIP CI=true PATH="$work/bin:$PATH" "$scripts/with-test-services" bash -c \
    'echo "$BRIVANE_TEST_X_DISPLAY" >"$1"; sleep "$2"; exec "$3" --gtest_filter="$4"' \
    bash "$work/$1.display" "$2" "$program" "$filter" >"$work/$1.log" 2>&1
}
run first 0 &
first=$!
run second 2 &
second=$!
wait "$first"
first_status=$?
wait "$second"
second_status=$?

first_display="$(cat "$work/first.display" 2>/dev/null)"
second_display="$(cat "$work/second.display" 2>/dev/null)"
echo "displays: first '$first_display', second '$second_display'"
failures=0
if [ -z "$first_display" ] || [ -z "$second_display" ] || [ "$first_display" = "$second_display" ]; then
  echo "FAILED: the runs did not get two displays"
  failures=1
fi
for name in first second; do
  status_var="${name}_status"
  if [ "${!status_var}" -ne 0 ]; then
    echo "FAILED: the $name run ended with ${!status_var}:"
    cat "$work/$name.log"
    failures=1
  fi
done
[ "$failures" -eq 0 ]
