#!/bin/sh
# Runs one test binary against a real Secret Service: a private D-Bus session, a
# throwaway HOME and a gnome-keyring unlocked with a password (an empty one does not
# create a usable login keyring).
set -eu
binary="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c 'echo some-pass | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$0"' "$binary"
