#!/usr/bin/env bash
# Drives scripts/run.sh as the README gives it, on the test build, with no display:
# - no session bus at all: the first run signs in with a demo account through the client's
#   test hook, the second run must start signed in (the keyring and the backend's sessions
#   kept in the run command's data folder);
# - a session bus on which the Secret Service is activatable but not running (Debian's
#   gnome-keyring installs its service file): the run must not trust it, and signs in;
# - with the desktop portal activatable there (it mounts a FUSE file system in the runtime
#   folder when asked): every run ends everything it started, unmounts, leaves nothing in
#   the temporary folder and exits with the client's status, also when it is interrupted;
#   without an audio server it gives the client one of its own.
set -euo pipefail
build="$1"
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
bus_pid=""
group=""
cleanup() {
  # A run that a failed check left going ends as the interrupted one should.
  [ -n "$group" ] && kill -INT -- "-$group" 2>/dev/null && wait "$group"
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

tmp="$work/tmp"
mkdir -p "$tmp"
# Nothing of a run outlives it: no process (each one started for the run carries its
# temporary folder in its environment), no mount, nothing left in that folder.
check_nothing_left() { # $1: the run's name
  local p left=""
  for p in /proc/[0-9]*; do
    if { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "TMPDIR=$tmp"; then
      left+="  $({ tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null)"$'\n'
    fi
  done
  [ -z "$left" ] || { echo "$1: processes left behind:"; echo "$left"; exit 1; }
  if grep -F " $work/" /proc/self/mounts; then echo "$1: mounts left behind"; exit 1; fi
  [ -z "$(ls -A "$tmp")" ] || { echo "$1: left in the temporary folder:"; ls -la "$tmp"; exit 1; }
}
start_run() { # $1: probe file, $2: e-mail (empty: none), $3: home, $4: session bus (empty: none), then variables
  local probe=$1 email=$2 home=$3 bus=$4
  shift 4
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM -u XAUTHORITY \
    ${bus:+DBUS_SESSION_BUS_ADDRESS="$bus"} TMPDIR="$tmp" \
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    OSTRIM_BUILD_DIR="$build" OSTRIM_RUN_SKIP_BUILD=1 OSTRIM_RUN_PORT="$port" OSTRIM_RUN_VOICE_PORT="$((port + 1))" \
    OSTRIM_PROBE="$probe" OSTRIM_PROBE_EMAIL="$email" OSTRIM_PROBE_PASSWORD="${password:-ostrim-alice}" \
    OSTRIM_PROBE_TIMEOUT_MS=30000 "$@" "$root/scripts/run.sh" >"$probe.log" 2>&1
}
run() { # as start_run; the run must end with the status $expect (0)
  local status=0
  start_run "$@" || status=$?
  [ "$status" = "${expect:-0}" ] || { echo "run.sh ended with $status, not ${expect:-0}:"; tail -n 30 "$1.log"; cat "$1" 2>/dev/null; exit 1; }
  check_nothing_left "$(basename "$1")"
}

home="$work/home"
mkdir -p "$home"
run "$work/first" alice@ostrim.dev "$home" ""
grep -q '^first_frame .*path=/auth/login' "$work/first" || { echo "first run:"; cat "$work/first"; exit 1; }
grep -q '^home by=probe' "$work/first" || { echo "first run did not sign in:"; cat "$work/first"; exit 1; }
[ -s "$home/.local/share/ostrim-run/keyrings/login.keyring" ] || { echo "no keyring in the data folder"; exit 1; }

run "$work/second" "" "$home" ""
grep -q '^home by=restore' "$work/second" || { echo "second run did not restore:"; cat "$work/second"; exit 1; }
# What a newcomer reads: no line per backend request (the restore's expected 401 among
# them), and one line that tells the missing tray and notifications are expected here.
if grep '^ostrim.devbackend: ' "$work/second.log"; then echo "the backend's requests are in the run's output"; exit 1; fi
grep -q '^Without a desktop .* expected' "$work/second.log" || { echo "nothing says what is expected without a desktop:"; cat "$work/second.log"; exit 1; }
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

# The desktop portal as a desktop installs it, activatable on the same bus: the client asks
# it for settings, and the bus starts it and its document portal with its FUSE mount.
grep -q '"org.freedesktop.portal.Desktop"' <<<"$activatable" || { echo "the desktop portal is not activatable on the test bus"; exit 1; }

# A client that fails gives the run its status.
refused_home="$work/refused-home"
mkdir -p "$refused_home"
password=wrong expect=1 run "$work/refused" alice@ostrim.dev "$refused_home" "$bus"
grep -q '^sign_in_failed' "$work/refused" || { echo "a wrong password did not fail:"; cat "$work/refused"; exit 1; }

# Ctrl+C in a terminal: the interrupt goes to the run's whole process group while the
# client is up (the probe holds it on its first screen).
set -m # the run in a process group of its own, as a terminal's foreground job is
start_run "$work/interrupted" "" "$bus_home" "$bus" OSTRIM_PROBE_SETTLE_MS=120000 OSTRIM_PROBE_TIMEOUT_MS=120000 &
group=$!
set +m
for _ in $(seq 300); do grep -q '^first_frame' "$work/interrupted" 2>/dev/null && break; sleep 0.1; done
grep -q '^first_frame' "$work/interrupted" || { echo "the interrupted run did not show its window:"; tail -n 30 "$work/interrupted.log"; exit 1; }
# The client has an audio server with a speaker and a microphone for its calls (the test
# machine runs none of its own).
client_environment=""
for p in /proc/[0-9]*; do
  { tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null | grep -q "^$build/src/app/ostrim " || continue
  client_environment=$({ tr '\0' '\n' <"$p/environ"; } 2>/dev/null)
  grep -qxF "TMPDIR=$tmp" <<<"$client_environment" && break
done
audio=$(sed -n 's/^PULSE_SERVER=//p' <<<"$client_environment")
[ -n "$audio" ] || { echo "the client was given no audio server"; exit 1; }
audio_info=$(pactl --server="$audio" info) || { echo "the audio server at $audio does not answer"; exit 1; }
grep -q '^Default Sink: ' <<<"$audio_info" && grep '^Default Source: ' <<<"$audio_info" | grep -qv '\.monitor$' ||
  { echo "no speaker or microphone:"; echo "$audio_info"; exit 1; }
# The run says where the client is and how to look at it: that command takes a picture.
grep -q '^Ostrim runs on the virtual display :[0-9]* ' "$work/interrupted.log" &&
  grep -q '^Stop it with Ctrl+C' "$work/interrupted.log" || { echo "the run does not say where it runs:"; cat "$work/interrupted.log"; exit 1; }
look=$(grep -A1 '^Ostrim runs on the virtual display' "$work/interrupted.log" | sed -n '2s/^ *//p')
(cd "$work" && eval "$look") && [ -s "$work/ostrim.png" ] || { echo "the screenshot command took no picture: $look"; exit 1; }
kill -INT -- "-$group"
status=0
wait "$group" || status=$?
group=""
[ "$status" = 130 ] || { echo "an interrupted run ended with $status:"; tail -n 30 "$work/interrupted.log"; exit 1; }
check_nothing_left interrupted
echo "run command with the desktop portal activatable: the client's status, an audio server, nothing left behind, also when interrupted"
