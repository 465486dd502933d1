#!/usr/bin/env bash
# Writes cmake/startup_order.txt: the client's own functions that run from exec until the
# sign-in screen has settled, which optimised builds place together (see CMakeLists.txt).
# Run it again when start-up changes much: a function the list misses is only placed
# elsewhere, and a name no longer in the program is skipped.
#   scripts/startup-order.sh [optimised build folder, default build-bench]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build-bench}"
client="$build/src/app/ostrim"
[ -x "$client" ] || { echo "no client in $build: build it optimised first (bench/run.sh)" >&2; exit 1; }
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Valgrind cannot read the debug information clang writes, and needs none: names come
# from the symbol table. The client's own library goes beside it, found first.
mkdir -p "$work/lib"
objcopy --strip-debug "$client" "$work/ostrim"
for lib in "$build"/src/core/voice_room/*.so; do
  objcopy --strip-debug "$lib" "$work/lib/$(basename "$lib")"
done

# shellcheck source=scripts/xvfb.sh
source "$root/scripts/xvfb.sh"
start_xvfb "$work"
xvfb=$xvfb_pid

# A fresh home and a private bus: the first start of a user who has not signed in. The
# start-up probe ends the client once the sign-in screen has settled; the profile is taken
# just before it ends, so the way out is not in it.
home="$work/home"
mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/run"
chmod 700 "$home/run"
HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" \
  LD_LIBRARY_PATH="$work/lib" OSTRIM_PROBE="$work/probe" OSTRIM_PROBE_SETTLE_MS=2000 \
  OSTRIM_PROBE_TIMEOUT_MS=120000 \
  dbus-run-session -- valgrind --tool=callgrind --demangle=no --dump-before='_ZN16QCoreApplication4exitEi' \
  --callgrind-out-file="$work/profile" "$work/ostrim" >"$work/client.log" 2>&1 || true
grep -q '^sign_in_screen' "$work/probe" 2>/dev/null \
  || { echo "the client did not reach the sign-in screen:" >&2; tail -n 20 "$work/client.log" >&2; exit 1; }
profile="$work/profile.1"
[ -f "$profile" ] || profile="$work/profile"

# Every function of the program that ran, sorted by name so that a new list differs from
# the last only where start-up did; the order within the start-up block does not matter.
# The profile's names are compressed as "(id) name" once, then "(id)".
python3 - "$profile" "$work/ostrim" >"$root/cmake/startup_order.txt" <<'EOF'
import os, re, sys
profile, program = sys.argv[1], os.path.realpath(sys.argv[2])
objects, functions, current, seen = {}, {}, None, {}
for line in open(profile, errors="replace"):
    m = re.match(r"^(ob|fn|cob|cfn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if not m:
        continue
    kind, key, name = m.groups()
    table = objects if kind in ("ob", "cob") else functions
    if name is not None:
        table[key] = name
    if kind == "ob":
        current = os.path.realpath(objects[key])
    elif kind == "fn" and current == program:
        name = functions[key]
        # Valgrind's own marks ("(below main)", bare addresses, "'2" for recursion).
        if not name.startswith(("(", "0x")) and "'" not in name:
            seen.setdefault(name, None)
print("\n".join(sorted(seen)))
EOF
echo "$(wc -l <"$root/cmake/startup_order.txt") functions written to cmake/startup_order.txt"
