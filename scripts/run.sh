#!/usr/bin/env bash
# Installs what is missing, builds the client optimised in build-run/ (apart from the test
# build), starts the local backend with its demo data and runs the client against it.
# Without a display it runs on an X server of its own (Xvfb); without a session bus with a
# running Secret Service that can store (one that is only activatable does not count) it
# starts a private D-Bus session and gnome-keyring for this run, with a keyring kept in the
# run command's data folder, so the next run restores the session; without an audio server
# it starts PulseAudio with a speaker nobody hears and a silent microphone. Everything the run
# starts ends with it, whichever way it ends, and its exit status is the client's.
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
# This run's own folder (0700): the private session's runtime folder, the display's key.
scratch=$(realpath "$(mktemp -d "${TMPDIR:-/tmp}/ostrim-run.XXXXXX")")

# A process and all of its own, children first: the bus's activated services (the desktop
# portal among them, where one is installed) and the X server go with the run too.
process_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do process_tree "$child"; done
  echo "$1"
}
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}
stop_all() {
  local all=() left p
  # The whole tree is read before anything ends, or a child would be handed to init first.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    while read -r p; do all+=("$p"); done < <(process_tree "${pids[i]}")
  done
  [ ${#all[@]} -gt 0 ] || return 0
  kill -TERM "${all[@]}" 2>/dev/null
  for _ in $(seq 50); do
    left=()
    for p in "${all[@]}"; do running "$p" && left+=("$p"); done
    [ ${#left[@]} -gt 0 ] || return 0
    all=("${left[@]}")
    sleep 0.1
  done
  kill -KILL "${all[@]}" 2>/dev/null
}
# The document portal mounts a FUSE file system in the runtime folder; the folder cannot be
# removed with it mounted, and a daemon that died hard leaves it behind.
unmount_under() {
  local point mounts=()
  while read -r _ point _; do
    point=$(printf '%b' "$point") # the mount table writes a space as \040
    [[ $point == "$1"/* ]] && mounts+=("$point")
  done </proc/self/mounts
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    fusermount3 -u -z "${mounts[i]}" 2>/dev/null || fusermount -u -z "${mounts[i]}" 2>/dev/null ||
      umount -l "${mounts[i]}" 2>/dev/null || echo "run.sh: could not unmount ${mounts[i]}" >&2
  done
}
cleanup() {
  # What went wrong here is told, but the exit status stays the client's.
  set +e
  stop_all
  unmount_under "$scratch"
  rm -rf "$scratch" || echo "run.sh: could not remove $scratch" >&2
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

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
# Without its line per request (QT_LOGGING_RULES set by the caller brings them back).
QT_LOGGING_RULES="${QT_LOGGING_RULES:-ostrim.devbackend.info=false}" \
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

# The audio server of the client's calls: the one that runs (PulseAudio, or PipeWire's
# PulseAudio service), else one of this run's own, with a speaker that nobody hears and a
# silent microphone, so that joining, muting and sharing work on a machine without sound.
# (Silent rather than a test tone: the client's noise suppression takes a steady tone away.)
audio_answers() { pactl --server="$1" info >/dev/null 2>&1; }
audio="${PULSE_SERVER:-}"
if [ -z "$audio" ] && [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/pulse/native" ]; then
  audio="unix:$XDG_RUNTIME_DIR/pulse/native"
fi
if [ -n "$audio" ] && audio_answers "$audio"; then
  # Named outright: a private session below has a runtime folder of its own.
  export PULSE_SERVER="$audio"
else
  mkdir -p "$scratch/pulse"
  # No session bus for it: without one libdbus would start a bus of its own (through X),
  # which nothing would end.
  DBUS_SESSION_BUS_ADDRESS=disabled: HOME="$scratch/pulse" XDG_RUNTIME_DIR="$scratch/pulse" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$scratch/pulse/native" \
    -L "module-null-sink sink_name=speaker sink_properties=device.description=Speaker-(nobody-hears-it)" \
    -L "module-null-source source_name=microphone description=Microphone-(silent)" >"$data/audio.log" 2>&1 &
  pids+=($!)
  export PULSE_SERVER="unix:$scratch/pulse/native"
  for _ in $(seq 50); do audio_answers "$PULSE_SERVER" && break; sleep 0.1; done
  pactl set-default-sink speaker && pactl set-default-source microphone ||
    { echo "run.sh: the audio server did not start (its log: $data/audio.log)" >&2; exit 1; }
fi

desktop=1
if ! secret_service_usable; then
  desktop=0
  # A session of our own for this run: the bus, then the keyring's secrets component,
  # unlocked with a password kept beside the keyring (it guards a development keyring).
  mkdir -p "$data/keyrings"
  chmod 700 "$data"
  if [ ! -s "$data/keyring-password" ]; then
    (umask 077; head -c 24 /dev/urandom | base64 >"$data/keyring-password")
  fi
  export XDG_RUNTIME_DIR="$scratch"
  # The bus as a child of this script, so that its activated services are found under it.
  # Its activated services write to the bus's log, kept in the data folder until the next run.
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$scratch/bus" >"$data/session.log" 2>&1 &
  pids+=($!)
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/bus"
  for _ in $(seq 50); do [ -S "$scratch/bus" ] && break; sleep 0.1; done
  XDG_DATA_HOME="$data" gnome-keyring-daemon --foreground --unlock --components=secrets \
    <"$data/keyring-password" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do secret_service_running && break; sleep 0.1; done
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  desktop=0
  # shellcheck source=scripts/xvfb.sh
  source "$root/scripts/xvfb.sh"
  start_xvfb "$scratch"
  pids+=("$xvfb_pid")
  echo "Ostrim runs on the virtual display $DISPLAY (Xvfb), which no screen shows. A screenshot of it:"
  echo "  XAUTHORITY=$XAUTHORITY import -display $DISPLAY -window root ostrim.png"
else
  echo "Ostrim runs on the display ${WAYLAND_DISPLAY:-$DISPLAY}."
fi
echo "Stop it with Ctrl+C here, or by closing its window."
[ "$desktop" = 1 ] ||
  echo "Without a desktop there is no tray and no notification service: the client's lines about them are expected."
# In the background, so that a signal to this script is handled at once (and ends the
# client with the rest) rather than after the client has ended.
"$build/src/app/ostrim" "$@" &
client=$!
pids+=("$client")
status=0
wait "$client" || status=$?
exit "$status"
