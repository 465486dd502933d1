#!/usr/bin/env bash
# The Windows-only sources never build on Linux; compile them for Windows here so
# code that only Windows would see has at least passed a compiler.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cxx=x86_64-w64-mingw32-g++-posix
mapfile -t files < <(find "$root/src" -name '*_win.cpp' | sort)
for f in "${files[@]}"; do
  "$cxx" -std=c++20 -fsyntax-only -Wall -I"$root/src" "$f"
done
echo "windows syntax check: ${#files[@]} file(s) compiled"
