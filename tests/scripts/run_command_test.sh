#!/usr/bin/env bash
# Drives scripts/run.sh as the README gives it, on the test build, with no display:
# - no session bus at all: the first run signs in with a demo account through the client's
#   test hook, the second run must start signed in (the keyring and the backend's sessions
#   kept in the run command's data folder);
# - a session bus on which the Secret Service is activatable but not running (Debian's
#   gnome-keyring installs its service file): the run must not trust it, and signs in.
set -euo pipefail
build="$1"
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
bus_pid=""
cleanup() {
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
port=""
# Below the range the system hands out to outgoing connections (32768 and up on Linux): a
# port there can be taken by any test's client between this check and the backend's bind.
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 12000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "no free port"; exit 1; }

run() { # $1: probe file, $2: e-mail to sign in with (empty: none), $3: home, $4: session bus (empty: none)
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM \
    ${4:+DBUS_SESSION_BUS_ADDRESS="$4"} \
    HOME="$3" XDG_CONFIG_HOME="$3/.config" XDG_DATA_HOME="$3/.local/share" \
    OSTRIM_BUILD_DIR="$build" OSTRIM_RUN_SKIP_BUILD=1 OSTRIM_RUN_PORT="$port" OSTRIM_RUN_VOICE_PORT="$((port + 1))" \
    OSTRIM_PROBE="$1" OSTRIM_PROBE_EMAIL="$2" OSTRIM_PROBE_PASSWORD=ostrim-alice OSTRIM_PROBE_TIMEOUT_MS=30000 \
    "$root/scripts/run.sh" >"$1.log" 2>&1 || { echo "run.sh failed:"; tail -n 30 "$1.log"; cat "$1" 2>/dev/null; exit 1; }
}

home="$work/home"
mkdir -p "$home"
run "$work/first" alice@ostrim.dev "$home"
grep -q '^first_frame .*path=/auth/login' "$work/first" || { echo "first run:"; cat "$work/first"; exit 1; }
grep -q '^home by=probe' "$work/first" || { echo "first run did not sign in:"; cat "$work/first"; exit 1; }
[ -s "$home/.local/share/ostrim-run/keyrings/login.keyring" ] || { echo "no keyring in the data folder"; exit 1; }

run "$work/second" "" "$home"
grep -q '^home by=restore' "$work/second" || { echo "second run did not restore:"; cat "$work/second"; exit 1; }
echo "run command without a session bus: signed in, then restored on the next run"

# A session bus of the machine's standard configuration, where the keyring is activatable.
bus_home="$work/bus-home"
mkdir -p "$bus_home"
launched=$(env -u DBUS_SESSION_BUS_ADDRESS HOME="$bus_home" XDG_DATA_HOME="$bus_home/.local/share" dbus-launch --sh-syntax)
bus=$(sed -n "s/^DBUS_SESSION_BUS_ADDRESS='\(.*\)';$/\1/p" <<<"$launched")
bus_pid=$(sed -n 's/^DBUS_SESSION_BUS_PID=\([0-9]*\);$/\1/p' <<<"$launched")
[ -n "$bus" ] && [ -n "$bus_pid" ] || { echo "no test session bus: $launched"; exit 1; }
activatable=$(DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply --dest=org.freedesktop.DBus \
              /org/freedesktop/DBus org.freedesktop.DBus.ListActivatableNames)
grep -q '"org.freedesktop.secrets"' <<<"$activatable" || { echo "the keyring is not activatable on the test bus"; exit 1; }
run "$work/third" alice@ostrim.dev "$bus_home" "$bus"
grep -q '^home by=probe' "$work/third" || { echo "run with an activatable keyring did not sign in:"; cat "$work/third"; exit 1; }
[ -s "$bus_home/.local/share/ostrim-run/keyrings/login.keyring" ] || { echo "no keyring in the data folder"; exit 1; }
echo "run command with a session bus and an activatable keyring: signed in"
