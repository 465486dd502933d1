#!/usr/bin/env bash
# Installs what is missing, builds, starts the local backend on 127.0.0.1:4000 with its
# demo data and runs the client against it (under xvfb-run when there is no display).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${OSTRIM_BUILD_DIR:-$root/build}"
# The local voice server; the backend signs room tokens with the same key pair.
export OSTRIM_VOICE_URL=ws://127.0.0.1:7880 OSTRIM_VOICE_API_KEY=ostrim-dev
OSTRIM_VOICE_API_SECRET=$(head -c 32 /dev/urandom | base64 | tr -d '/+=') && export OSTRIM_VOICE_API_SECRET
node "$root/tools/voiceserver/server.js" --host 127.0.0.1 --port 7880 &
voice=$!
"$build/tools/devbackend/ostrim-devbackend" --host 127.0.0.1 --port 4000 --demo &
backend=$!
trap 'kill $backend $voice 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  (exec 3<>/dev/tcp/127.0.0.1/4000) 2>/dev/null && break
  sleep 0.1
done
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$build/src/app/ostrim" "$@"
else
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build/src/app/ostrim" "$@"
fi
