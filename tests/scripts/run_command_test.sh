#!/usr/bin/env bash
# Drives scripts/run.sh as the README gives it, on the test build, with no display and no
# session bus: the first run signs in with a demo account through the client's test hook,
# the second run must start signed in (the keyring and the backend's sessions kept in the
# run command's data folder).
set -euo pipefail
build="$1"
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
port=""
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "no free port"; exit 1; }

run() { # $1: probe file, $2: e-mail to sign in with (empty: none)
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM \
    HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    OSTRIM_BUILD_DIR="$build" OSTRIM_RUN_SKIP_BUILD=1 OSTRIM_RUN_PORT="$port" OSTRIM_RUN_VOICE_PORT="$((port + 1))" \
    OSTRIM_PROBE="$1" OSTRIM_PROBE_EMAIL="$2" OSTRIM_PROBE_PASSWORD=ostrim-alice OSTRIM_PROBE_TIMEOUT_MS=30000 \
    "$root/scripts/run.sh" >"$1.log" 2>&1 || { echo "run.sh failed:"; tail -n 30 "$1.log"; cat "$1" 2>/dev/null; exit 1; }
}

mkdir -p "$work/home"
run "$work/first" alice@ostrim.dev
grep -q '^first_frame .*path=/auth/login' "$work/first" || { echo "first run:"; cat "$work/first"; exit 1; }
grep -q '^home by=probe' "$work/first" || { echo "first run did not sign in:"; cat "$work/first"; exit 1; }
[ -s "$work/home/.local/share/ostrim-run/keyrings/login.keyring" ] || { echo "no keyring in the data folder"; exit 1; }

run "$work/second" ""
grep -q '^home by=restore' "$work/second" || { echo "second run did not restore:"; cat "$work/second"; exit 1; }
echo "run command: signed in, then restored on the next run"
