#!/usr/bin/env bash
# Installs what is missing, builds the client optimised in build-run/ (apart from the test
# build), starts the local backend with its demo data and runs the client against it.
# Without a display it runs under xvfb-run; without a session bus with a running Secret
# Service that can store (one that is only activatable does not count) it starts a private
# D-Bus session and gnome-keyring for this run, with a keyring kept in the run command's
# data folder, so the next run restores the session.
#   OSTRIM_RUN_PORT   the backend's port (4000); OSTRIM_RUN_VOICE_PORT the voice server's (7880)
#   OSTRIM_RUN_VOICE_HOST  the address the voice server listens and carries media on
#                     (127.0.0.1; the voice engine offers no loopback candidates, so a call
#                     with media needs an interface's address)
#   OSTRIM_RUN_DATA   the data folder (${XDG_DATA_HOME:-~/.local/share}/ostrim-run)
#   OSTRIM_BUILD_DIR  another build folder; OSTRIM_RUN_SKIP_BUILD=1 uses it as it is
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build-run}"
port="${OSTRIM_RUN_PORT:-4000}"
data="${OSTRIM_RUN_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/ostrim-run}"
if [ "${OSTRIM_RUN_SKIP_BUILD:-}" != 1 ]; then
  "$root/scripts/setup.sh"
  OSTRIM_BUILD_DIR="$build" OSTRIM_BUILD_TYPE=RelWithDebInfo OSTRIM_TARGETS="ostrim ostrim-devbackend" \
    "$root/scripts/build.sh" -DOSTRIM_BUILD_TESTS=OFF -DOSTRIM_BUILD_BENCH=OFF
fi

pids=()
scratch=""
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  [ -n "$scratch" ] && rm -rf "$scratch"
  return 0
}
trap cleanup EXIT

mkdir -p "$data"
chmod 700 "$data"
# The local voice server; the backend signs room tokens with the same key pair.
voice_port="${OSTRIM_RUN_VOICE_PORT:-7880}"
voice_host="${OSTRIM_RUN_VOICE_HOST:-127.0.0.1}"
export OSTRIM_VOICE_URL="ws://$voice_host:$voice_port" OSTRIM_VOICE_API_KEY=ostrim-dev
OSTRIM_VOICE_API_SECRET=$(head -c 32 /dev/urandom | base64 | tr -d '/+=') && export OSTRIM_VOICE_API_SECRET
voice_args=(--host "$voice_host" --port "$voice_port")
[ -n "${OSTRIM_RUN_VOICE_HOST:-}" ] && voice_args+=(--ice-host "$voice_host")
node "$root/tools/voiceserver/server.js" "${voice_args[@]}" \
  --webhook "http://127.0.0.1:$port/api/voice/webhook" &
pids+=($!)
"$build/tools/devbackend/ostrim-devbackend" --host 127.0.0.1 --port "$port" --demo --sessions-file "$data/backend-sessions.json" &
pids+=($!)
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
[ "$port" != 4000 ] && export OSTRIM_DEV_BACKEND="http://127.0.0.1:$port"

# The Secret Service on the session bus, running now. One that is only activatable does
# not count: Debian's gnome-keyring installs a service file, so on a machine with a session
# bus and no desktop the client's first save would start a bare keyring without an
# unlocked collection, and signing in would fail.
secret_service_running() {
  [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}

# ... and able to keep the client's sign-in: its default collection exists and is unlocked.
secret_service_usable() {
  secret_service_running || return 1
  local collection
  collection=$(dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
               org.freedesktop.Secret.Service.ReadAlias string:default 2>/dev/null |
               sed -n 's/^ *object path "\(.*\)"$/\1/p')
  [ -n "$collection" ] && [ "$collection" != / ] || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.secrets "$collection" \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null |
    grep -q 'boolean false'
}

if ! secret_service_usable; then
  # A session of our own for this run: the bus, then the keyring's secrets component,
  # unlocked with a password kept beside the keyring (it guards a development keyring).
  mkdir -p "$data/keyrings"
  chmod 700 "$data"
  if [ ! -s "$data/keyring-password" ]; then
    (umask 077; head -c 24 /dev/urandom | base64 >"$data/keyring-password")
  fi
  scratch=$(mktemp -d)
  chmod 700 "$scratch"
  export XDG_RUNTIME_DIR="$scratch"
  eval "$(dbus-launch --sh-syntax)"
  pids+=("$DBUS_SESSION_BUS_PID")
  XDG_DATA_HOME="$data" gnome-keyring-daemon --foreground --unlock --components=secrets \
    <"$data/keyring-password" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do secret_service_running && break; sleep 0.1; done
fi

status=0
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$build/src/app/ostrim" "$@" || status=$?
else
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build/src/app/ostrim" "$@" || status=$?
fi
exit "$status"
