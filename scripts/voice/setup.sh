#!/usr/bin/env bash
# Installs the npm packages of the voice engine (scripts/voice) and of the local voice
# server (tools/voiceserver) from their committed package locks, when missing or stale.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm
fi
for dir in "$root/scripts/voice" "$root/tools/voiceserver"; do
  installed="$dir/node_modules/.package-lock.json"
  if [ ! -f "$installed" ] || [ "$dir/package-lock.json" -nt "$installed" ]; then
    echo "Installing the npm packages of ${dir#$root/}"
    (cd "$dir" && npm ci --no-audit --no-fund --no-update-notifier --loglevel=error)
  fi
done
