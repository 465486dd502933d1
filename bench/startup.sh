#!/usr/bin/env bash
# Start-up figures of an optimised build (default build-bench/, see bench/run.sh): from exec
# to the first frame of the sign-in screen, resident memory at the sign-in screen, and
# resident memory once signed in with a demo account (connected, the demo data loaded).
# Each run starts the client through the run command, like a newcomer, on a fresh profile.
#   bench/startup.sh [build folder] [runs, default 5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build-bench}"
runs="${2:-5}"
[ -x "$build/src/app/ostrim" ] || { echo "no client in $build: run bench/run.sh first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

exec_ms=() main_ms=() rss_signin=() rss_home=()
for i in $(seq "$runs"); do
  port=$((20000 + RANDOM % 40000))
  probe="$work/probe$i"
  mkdir -p "$work/home$i"
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home$i" XDG_CONFIG_HOME="$work/home$i/.config" \
    XDG_DATA_HOME="$work/home$i/.local/share" OSTRIM_BUILD_DIR="$build" OSTRIM_RUN_SKIP_BUILD=1 \
    OSTRIM_RUN_PORT="$port" OSTRIM_PROBE="$probe" OSTRIM_PROBE_EMAIL=alice@ostrim.dev \
    OSTRIM_PROBE_PASSWORD=ostrim-alice "$root/scripts/run.sh" >"$probe.log" 2>&1 || true
  frame=$(grep '^first_frame' "$probe" || true)
  home=$(grep '^home' "$probe" || true)
  if [ -z "$frame" ] || [ -z "$home" ]; then
    echo "run $i did not finish:" >&2; cat "$probe" >&2 2>/dev/null; tail -n 20 "$probe.log" >&2; exit 1
  fi
  field() { sed -n "s/.*$1=\([0-9-]*\).*/\1/p" <<<"$2"; }
  exec_ms+=("$(field exec_ms "$frame")")
  main_ms+=("$(field main_ms "$frame")")
  rss_signin+=("$(field rss_kb "$frame")")
  rss_home+=("$(field rss_kb "$home")")
done

# median min max of the numbers given
stats() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "median %s  min %s  max %s", a[int((NR+1)/2)], a[1], a[NR]}'; }
kb_to_mb() { for v in "$@"; do echo $((v / 1024)); done; }
echo "Start-up over $runs runs ($build)"
echo "  exec to first frame of the sign-in screen, ms: $(stats "${exec_ms[@]}")   (target 150; 10 ms clock ticks)"
echo "  main() to first frame, ms:                     $(stats "${main_ms[@]}")"
echo "  RSS at the sign-in screen, MB:                 $(stats $(kb_to_mb "${rss_signin[@]}"))   (target 80)"
echo "  RSS signed in with the demo data, MB:          $(stats $(kb_to_mb "${rss_home[@]}"))   (target 100)"
