#!/usr/bin/env bash
# A test service that cannot start (here an Xvfb that exits at once): under CI (CI=true)
# scripts/with-test-services stops before the command and names the service, and a test that
# needs it fails with the reason even when run without the script; locally the run goes on
# and the test skips, saying why.
# Arguments: the scripts folder, a test program of an "-x11" folder.
set -uo pipefail
scripts="$1"
program="$2"
filter="XcbGrabConnectionTest.GoesToQtsDisplayAndStaysOpenWhileUsable"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\necho "Fatal server error: no screens found" >&2\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"
reason="Xvfb did not start: Fatal server error: no screens found"

failures=0
check() { # description, then a command that must succeed
  local what="$1"
  shift
  if ! "$@"; then
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
# The environment of an outer run of the script must not leak in.
clean=(env -u CI -u BRIVANE_TEST_X_DISPLAY -u BRIVANE_TEST_X_SKIP -u BRIVANE_TEST_PULSE_SERVER
  -u BRIVANE_TEST_PULSE_SKIP -u BRIVANE_TEST_SECRET_SERVICE -u BRIVANE_TEST_SECRET_SKIP)

echo "--- under CI, through the script"
out="$("${clean[@]}" CI=true PATH="$work/bin:$PATH" "$scripts/with-test-services" touch "$work/ran" 2>&1)"
status=$?
echo "$out"
check "the run fails" [ "$status" -ne 0 ]
check "the command does not run" [ ! -e "$work/ran" ]
check "the X server is named with its reason" grep -qF "X server: $reason" <<<"$out"

echo "--- locally, through the script"
out="$("${clean[@]}" PATH="$work/bin:$PATH" "$scripts/with-test-services" "$program" --gtest_filter="$filter" 2>&1)"
status=$?
echo "$out"
check "the run passes" [ "$status" -eq 0 ]
check "the script names what the skipped tests miss" grep -qF "X server: $reason" <<<"$out"
check "the test skips with the reason" grep -qF "$reason" <<<"$(grep -A3 -F "[ RUN      ] $filter" <<<"$out")"
check "the test is reported skipped" grep -qF "[  SKIPPED ] $filter" <<<"$out"

echo "--- under CI, the test program alone"
out="$("${clean[@]}" CI=true BRIVANE_TEST_X_SKIP="$reason" "$program" --gtest_filter="$filter" 2>&1)"
status=$?
echo "$out"
check "the test program fails" [ "$status" -ne 0 ]
check "the test fails naming the reason" grep -qF "a service the test needs is missing under CI: $reason" <<<"$out"
check "the test is reported failed" grep -qF "[  FAILED  ] $filter" <<<"$out"

[ "$failures" -eq 0 ]
