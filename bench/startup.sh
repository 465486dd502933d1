#!/usr/bin/env bash
# Start-up figures of an optimised build (default build-bench/, see bench/run.sh), each beside
# a bare Qt Widgets window that this script builds in the same run:
#   - exec to the first frame flushed to the window: the client's sign-in screen, the bare
#     window's label;
#   - resident memory on the sign-in screen once it has settled (and the bare window's);
#   - resident memory signed in with a demo account (connected, the demo data loaded);
#   - the processor time of each up to its first frame, a figure a loaded machine sways less.
# A third program, the bare window with the sign-in screen's fonts (four Inter weights and the
# icon font) that also reads the update feed right after its first frame, as the client does,
# tells how much of the gap is only the cost of those fonts and of that request.
# Every run has a fresh home, its own D-Bus session and keyring and a backend on a free port,
# on one X server of this script's: nothing of the user's is read or touched.
#   bench/startup.sh [build folder] [runs, default 5]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build-bench}"
runs="${2:-5}"
client="$build/src/app/ostrim"
backend_bin="$build/tools/devbackend/ostrim-devbackend"
[ -x "$client" ] && [ -x "$backend_bin" ] || { echo "no client in $build: run bench/run.sh first" >&2; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The yardstick, with the same compiler and Qt as the client.
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
# shellcheck disable=SC2046
"${cxx:-c++}" -std=c++20 -O2 -fPIC "$root/bench/bare_window.cpp" -o "$work/bare" $(pkg-config --cflags --libs Qt6Widgets)
# shellcheck disable=SC2046
"${cxx:-c++}" -std=c++20 -O2 -fPIC -DOSTRIM_BARE_EXTRAS "$root/bench/bare_window.cpp" -o "$work/bare-extras" \
  $(pkg-config --cflags --libs Qt6Widgets Qt6Network)

# One X server for every run.
# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb "$work"
pids+=("$xvfb_pid")

settle_ms=2000
# run <name> <probe file> <command...>: a fresh home, a private bus and keyring, then the
# command from an exec whose wall clock is noted first.
run() {
  local name=$1 probe=$2
  shift 2
  local home="$work/home-$name"
  mkdir -p "$home/.config" "$home/.local/share/keyrings" "$home/.cache" "$home/run"
  chmod 700 "$home/run"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_RUNTIME_DIR="$home/run" OSTRIM_PROBE="$probe" OSTRIM_PROBE_SETTLE_MS="$settle_ms" \
    dbus-run-session -- bash -c '
      echo run-password | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
      keyring=$!
      for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.ListNames 2>/dev/null | grep -q org.freedesktop.secrets && break
        sleep 0.1
      done
      echo "start_ns=$(date +%s%N)" >"$OSTRIM_PROBE.start"
      "$@" || true
      kill $keyring 2>/dev/null || true' bash "$@" >"$probe.log" 2>&1 || true
}

field() { sed -n "s/.*$1=\([0-9-]*\).*/\1/p" <<<"$2" | head -n1; }
frame_ms() { # the ms from the exec to the first frame of a run
  local start frame
  start=$(field start_ns "$(cat "$1.start")")
  frame=$(field wall_ns "$(grep '^first_frame' "$1")")
  echo $(((frame - start) / 1000000))
}

bare_ms=() bare_rss=() client_ms=() signin_rss=() home_rss=() bare_cpu=() client_cpu=()
fonts_ms=() fonts_rss=() fonts_cpu=()
for i in $(seq "$runs"); do
  # The backend on a port of its own choosing, with the demo data.
  "$backend_bin" --host 127.0.0.1 --port 0 --demo >"$work/backend$i.log" 2>&1 &
  backend=$!
  pids+=("$backend")
  base=""
  for _ in $(seq 100); do
    base=$(sed -n 's|^Ostrim dev backend on \(http://127.0.0.1:[0-9]*\)/api.*|\1|p' "$work/backend$i.log")
    [ -n "$base" ] && break
    sleep 0.05
  done
  [ -n "$base" ] || { echo "the backend did not start:" >&2; cat "$work/backend$i.log" >&2; exit 1; }

  run "bare$i" "$work/bare$i" "$work/bare"
  run "fonts$i" "$work/fonts$i" "$work/bare-extras" "$base/downloads/appcast.xml"
  run "client$i" "$work/client$i" env OSTRIM_DEV_BACKEND="$base" OSTRIM_PROBE_EMAIL=alice@ostrim.dev \
    OSTRIM_PROBE_PASSWORD=ostrim-alice "$client"
  kill "$backend" 2>/dev/null || true

  for f in "$work/bare$i" "$work/fonts$i" "$work/client$i"; do
    if ! grep -q '^first_frame' "$f" 2>/dev/null || ! grep -q '^sign_in_screen' "$f"; then
      echo "run $i did not finish ($f):" >&2; cat "$f" >&2 2>/dev/null; tail -n 20 "$f.log" >&2; exit 1
    fi
  done
  home=$(grep '^home' "$work/client$i" || true)
  # Signed in by the probe itself: a session restored from somewhere would mean the run was
  # not a fresh start.
  [[ "$home" == *"by=probe"* ]] || { echo "run $i did not sign in afresh:" >&2; cat "$work/client$i" >&2; tail -n 20 "$work/client$i.log" >&2; exit 1; }
  bare_ms+=("$(frame_ms "$work/bare$i")")
  fonts_ms+=("$(frame_ms "$work/fonts$i")")
  fonts_cpu+=("$(field cpu_ms "$(grep '^first_frame' "$work/fonts$i")")")
  fonts_rss+=("$(field rss_kb "$(grep '^sign_in_screen' "$work/fonts$i")")")
  client_ms+=("$(frame_ms "$work/client$i")")
  bare_cpu+=("$(field cpu_ms "$(grep '^first_frame' "$work/bare$i")")")
  client_cpu+=("$(field cpu_ms "$(grep '^first_frame' "$work/client$i")")")
  bare_rss+=("$(field rss_kb "$(grep '^sign_in_screen' "$work/bare$i")")")
  signin_rss+=("$(field rss_kb "$(grep '^sign_in_screen' "$work/client$i")")")
  home_rss+=("$(field rss_kb "$home")")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
stats() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "median %s  min %s  max %s", a[int((NR+1)/2)], a[1], a[NR]}'; }
mb() { for v in "$@"; do awk -v k="$v" 'BEGIN {printf "%.1f\n", k / 1024}'; done; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
bm=$(median "${bare_ms[@]}") cm=$(median "${client_ms[@]}")
echo "Start-up over $runs runs ($build), beside a bare Qt Widgets window"
echo "  exec to first frame, ms:   client $(stats "${client_ms[@]}")"
echo "                             bare   $(stats "${bare_ms[@]}")"
echo "                             ratio  $(ratio "$cm" "$bm")   (target 1.10 at most)"
echo "                             with fonts and feed $(stats "${fonts_ms[@]}"), ratio to bare $(ratio "$(median "${fonts_ms[@]}")" "$bm")"
echo "  processor time to first frame, ms (all threads; less swayed by the machine's load):"
echo "                             client $(stats "${client_cpu[@]}")"
echo "                             bare   $(stats "${bare_cpu[@]}")"
echo "                             ratio  $(ratio "$(median "${client_cpu[@]}")" "$(median "${bare_cpu[@]}")")"
echo "                             with fonts and feed $(stats "${fonts_cpu[@]}")"
echo "  RSS on the sign-in screen, MB: client $(stats $(mb "${signin_rss[@]}"))   (target 40)"
echo "                                 bare   $(stats $(mb "${bare_rss[@]}"))   ratio $(ratio "$(median "${signin_rss[@]}")" "$(median "${bare_rss[@]}")")"
echo "                                 with fonts and feed $(stats $(mb "${fonts_rss[@]}"))"
echo "  RSS signed in with the demo data, MB: $(stats $(mb "${home_rss[@]}"))   (target 60)"
echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
