#!/usr/bin/env bash
# scripts/test fails when no test runs, whether a filter matches none or the build registered
# none; .ci/run requires every test service even where the runner sets CI to false or 0.
# .ci/run also runs every test of a GoogleTest program whatever the runner asks GoogleTest to
# select, shard or repeat.
# Both run in a copy of the tree whose install and build steps do nothing, whose build folder
# holds one test that leaves a mark (and for the last cases a program with a failing test), and
# with test services that cannot start (then with a stand-in for them that runs the command).
# Arguments: the source folder, a GoogleTest program whose second test fails.
set -uo pipefail
source_dir="$1"
planted="$2"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir -p "$tree/.ci" "$tree/scripts" "$tree/build/asan" "$work/bin"
cp "$source_dir/.ci/run" "$tree/.ci/run"
cp "$source_dir/scripts/test" "$source_dir/scripts/with-test-services" "$tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/install-deps"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/build"
for service in Xvfb pulseaudio gnome-keyring-daemon; do
  printf '#!/bin/sh\necho "%s cannot start here" >&2\nexit 1\n' "$service" >"$work/bin/$service"
done
chmod +x "$tree/scripts/"* "$work/bin/"*

# The environment of an outer run must not leak in.
clean=(env -u CI -u BRIVANE_TEST_X_DISPLAY -u BRIVANE_TEST_X_SKIP -u BRIVANE_TEST_PULSE_SERVER
  -u BRIVANE_TEST_PULSE_SKIP -u BRIVANE_TEST_SECRET_SERVICE -u BRIVANE_TEST_SECRET_SKIP
  BRIVANE_PRESET=asan PATH="$work/bin:$PATH")

failures=0
# A case: what it shows; the tests registered: "one", "none" or "planted" (the one and the
# program); "passes" or "fails"; whether the test that leaves a mark runs ("runs" or "-"); a text
# the output must hold ("-" for none); then the command.
case_() {
  local what="$1" registered="$2" outcome="$3" runs="$4" says="$5"
  shift 5
  rm -f "$work/ran"
  : >"$tree/build/asan/CTestTestfile.cmake"
  if [ "$registered" != none ]; then
    printf 'add_test([=[LeavesAMark]=] "touch" "%s")\n' "$work/ran" >>"$tree/build/asan/CTestTestfile.cmake"
  fi
  if [ "$registered" = planted ]; then
    printf 'add_test([=[Planted]=] "%s")\n' "$planted" >>"$tree/build/asan/CTestTestfile.cmake"
  fi
  echo "--- $what"
  local out status
  out="$(cd "$tree" && "${clean[@]}" "$@" </dev/null 2>&1)"
  status=$?
  echo "$out"
  local failed=""
  if [ "$outcome" = passes ] && [ "$status" -ne 0 ]; then failed="it exited $status"; fi
  if [ "$outcome" = fails ] && [ "$status" -eq 0 ]; then failed="it exited 0"; fi
  if [ "$runs" = runs ] && [ ! -e "$work/ran" ]; then failed="$failed; the test did not run"; fi
  if [ "$runs" = - ] && [ -e "$work/ran" ]; then failed="$failed; the test ran"; fi
  if [ "$says" != - ] && ! grep -qF -- "$says" <<<"$out"; then failed="$failed; no \"$says\""; fi
  if [ -n "$failed" ]; then
    echo "FAILED: $what: ${failed#; }"
    failures=$((failures + 1))
  fi
}

missing="under CI every test service must start"
case_ "locally the test runs without the services" one passes runs - scripts/test
case_ "a filter that matches no test" one fails - "No tests were found" scripts/test -R NoSuchTest
case_ "a build that registered no test" none fails - "No tests were found" scripts/test
case_ "locally CI=false leaves the services optional" one passes runs - env CI=false scripts/test
case_ ".ci/run where the runner sets CI=false" one fails - "$missing" env CI=false bash .ci/run
case_ ".ci/run where the runner sets CI=0" one fails - "$missing" env CI=0 bash .ci/run
case_ ".ci/run where the runner leaves CI unset" one fails - "$missing" bash .ci/run

# From here the test services start: a stand-in runs the command. Each program is one CTest test
# there, as under the sanitizers, so what the runner's environment tells GoogleTest decides
# whether the planted failure runs.
printf '#!/bin/sh\nexec "$@"\n' >"$tree/scripts/with-test-services"
ran="the planted failure ran"
for variables in GTEST_FILTER=NoSuchTestAnywhere "GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=0" \
  TESTBRIDGE_TEST_ONLY=NoSuchTestAnywhere GTEST_REPEAT=0; do
  read -ra assignments <<<"$variables"
  case_ ".ci/run where the runner sets $variables" planted fails runs "$ran" env "${assignments[@]}" bash .ci/run
done

[ "$failures" -eq 0 ]
