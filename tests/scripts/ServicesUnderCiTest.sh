#!/usr/bin/env bash
# Test services that cannot start (here an Xvfb, a PulseAudio and a keyring daemon that each
# exit at once with a message): under CI (CI=true) scripts/with-test-services stops before the
# command and names each service with its own reason, and a test that needs one fails with the
# reason even when run without the script; locally the run goes on and the test skips, saying
# why.
# Arguments: the scripts folder, a test program of an "-x11" folder.
set -uo pipefail
scripts="$1"
program="$2"
filter="XcbGrabConnectionTest.GoesToQtsDisplayAndStaysOpenWhileUsable"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\necho "Fatal server error: no screens found" >&2\nexit 1\n' >"$work/bin/Xvfb"
printf '#!/bin/sh\necho "pulseaudio: unrecognized option %s" >&2\necho "E: [pulseaudio] main.c: Failed to parse command line." >&2\nexit 1\n' \
  "'--bogus'" >"$work/bin/pulseaudio"
printf '#!/bin/sh\necho "gnome-keyring-daemon: Unknown option --bogus" >&2\nexit 1\n' >"$work/bin/gnome-keyring-daemon"
chmod +x "$work/bin/Xvfb" "$work/bin/pulseaudio" "$work/bin/gnome-keyring-daemon"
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
expected="with-test-services: under CI every test service must start; these did not:
  X server: $reason
  PulseAudio: PulseAudio did not start: pulseaudio: unrecognized option '--bogus' E: [pulseaudio] main.c: Failed to parse command line.
  Secret Service: gnome-keyring-daemon did not start: gnome-keyring-daemon: Unknown option --bogus"
# The script's report, whole: what comes before it is the D-Bus daemon's own.
check "each service is named with its own reason" [ "$(sed -n '/^with-test-services:/,$p' <<<"$out")" = "$expected" ]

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
