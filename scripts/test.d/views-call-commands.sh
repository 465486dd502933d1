#!/usr/bin/env bash
# Views read state and call commands; the commands live in the features' notifiers and
# holders, which alone use the REST client (each feature's endpoints sit in one file beside
# them). A view, or the root application, that reaches for the client fails this step,
# naming the file and the line.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
files=$( { find src -path '*/presentation/*' \( -name '*.cpp' -o -name '*.h' \); find src/app -name '*.cpp' -o -name '*.h'; \
          ls src/main.cpp; } | sort -u)
# The client's headers and the ways to reach it: its provider, the weak accessor of
# services, or the class itself.
pattern='#[[:space:]]*include[[:space:]]*"core/network/(api_client|api_client_provider|api_access|http_client)\.h"|\bapiClientProvider\b|\bapiClientOf\b|\bApiClient\b'
# shellcheck disable=SC2086
if found=$(grep -nE "$pattern" $files 2>/dev/null); then
  echo "views and the root application call commands, not the REST client (move the call into the feature's notifier or holder):" >&2
  echo "$found" >&2
  exit 1
fi
echo "commands: no view and nothing in src/app uses the REST client"

# Nor does a view reach the network layer by another door (an upload, the realtime client, a
# request of its own): a file under a presentation/ folder includes of core/network only
# what reads a failure, an address or the connection's state, which send nothing.
readable='api_failure|friendly_error|web_address|connection_state'
# shellcheck disable=SC2086
if found=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"core/network/' \
              $(find src -path '*/presentation/*' \( -name '*.cpp' -o -name '*.h' \) | sort) 2>/dev/null |
            grep -vE "\"core/network/($readable)\\.h\""); then
  echo "views include the network layer (call a command of the feature's notifiers or holders instead):" >&2
  echo "$found" >&2
  exit 1
fi
echo "commands: no view includes the network layer beyond its failures, addresses and connection state"

# Nor by a feature's own calls: the readers of its answers (a "*_api.h" header) are for its
# notifiers and holders, whose commands the views call.
# shellcheck disable=SC2086
if found=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(core|shared|features)/[^"]*_api\.h"' \
              $(find src -path '*/presentation/*' \( -name '*.cpp' -o -name '*.h' \) | sort) 2>/dev/null); then
  echo "views include a feature's REST calls (call a command of its notifiers or holders instead):" >&2
  echo "$found" >&2
  exit 1
fi
echo "commands: no view includes a feature's REST calls"
