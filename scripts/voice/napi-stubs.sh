#!/usr/bin/env bash
# Writes a C++ source that defines every napi_* symbol the voice engine's library imports.
# The engine ships as a Node.js add-on; outside Node those imports stay unresolved and the
# library does not load. Loaded first and globally, the stubs satisfy the loader; the
# engine's C interface never calls them.
#   napi-stubs.sh <engine library> <out.cpp>
set -euo pipefail
lib=$1
out=$2
tmp="$out.tmp"
{
  echo "// Generated at build time from the imports of the voice engine library. Do not edit."
  echo "extern \"C\" {"
  nm -D --undefined-only "$lib" | awk '{print $NF}' | grep -E '^napi_' | sed 's/@.*//' | sort -u |
    while read -r name; do echo "__attribute__((visibility(\"default\"))) int $name() { return 1; }"; done
  echo "}"
} >"$tmp"
grep -q 'napi_' "$tmp" || { echo "napi-stubs: no napi imports found in $lib" >&2; rm -f "$tmp"; exit 1; }
if [ -f "$out" ] && cmp -s "$tmp" "$out"; then rm -f "$tmp"; else mv "$tmp" "$out"; fi
