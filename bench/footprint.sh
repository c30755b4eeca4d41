#!/usr/bin/env bash
# Start-up and memory footprint of the application:
#  - time from launch to the first painted window (median of several launches), and
#  - resident memory while the offline demo plays (largest sample and the peak the kernel saw).
# The demo runs signed out with the local workspace left alone ("--demo --smoke-test" without a
# directory), in a temporary home, so nothing of the user's is read or written.
#
# Usage: bench/footprint.sh [BRIVANE_BINARY] [DEMO_SECONDS] [LAUNCHES]
# Needs an X server: DISPLAY, or BRIVANE_TEST_X_DISPLAY from scripts/with-test-services; without
# either it starts itself again under xvfb-run.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$here/build/dev/src/brivane}"
demo_seconds="${2:-55}"
launches="${3:-7}"

if [ -z "${DISPLAY:-}" ] && [ -n "${BRIVANE_TEST_X_DISPLAY:-}" ]; then
  export DISPLAY="$BRIVANE_TEST_X_DISPLAY"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$binary" "$demo_seconds" "$launches"
fi
[ -x "$binary" ] || { echo "no executable at $binary (build the brivane target first)" >&2; exit 1; }

work="$(mktemp -d /tmp/brivane-footprint-XXXXXX)"
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
       XDG_CACHE_HOME="$work/home/.cache" QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Starts the demo in the background; its standard error goes to $work/err.
start_demo() {
  : > "$work/err"
  BRIVANE_FIRST_PAINT_MARKER=1 "$binary" --demo --smoke-test 2>"$work/err" >/dev/null &
  app_pid=$!
}

stop_app() {
  kill -TERM "$app_pid" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# --- time to the first painted window ---
# The first launch warms the file cache and is not counted.
times=()
for run in $(seq 0 "$launches"); do
  started="$(now_ms)"
  start_demo
  marker=""
  for _ in $(seq 1 200); do
    marker="$(grep -m1 '^brivane first-paint ' "$work/err" || true)"
    [ -n "$marker" ] && break
    sleep 0.025
  done
  stop_app
  [ -n "$marker" ] || { echo "no window was painted within 5 s; its output:" >&2; cat "$work/err" >&2; exit 1; }
  painted="$(echo "$marker" | awk '{print $3}')"
  [ "$run" -gt 0 ] && times+=($(( painted - started )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median="${sorted[$(( ${#sorted[@]} / 2 ))]}"
echo "first painted window: median ${median} ms over ${#sorted[@]} launches (min ${sorted[0]}, max ${sorted[-1]}; goal <= 300 ms)"

# --- resident memory during the demo ---
start_demo
largest_kb=0
samples=0
end=$(( $(now_ms) + demo_seconds * 1000 ))
while [ "$(now_ms)" -lt "$end" ] && kill -0 "$app_pid" 2>/dev/null; do
  rss_kb="$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status" 2>/dev/null || echo 0)"
  [ "${rss_kb:-0}" -gt "$largest_kb" ] && largest_kb="$rss_kb"
  samples=$(( samples + 1 ))
  sleep 0.5
done
peak_kb="$(awk '/^VmHWM:/ {print $2}' "/proc/$app_pid/status" 2>/dev/null || echo 0)"
threads="$(ls "/proc/$app_pid/task" 2>/dev/null | wc -l)"
stop_app
echo "resident memory during the demo: largest sample $(( largest_kb / 1024 )) MB, peak $(( peak_kb / 1024 )) MB over ${demo_seconds} s (${samples} samples, ${threads} threads; goal <= 120 MB)"
