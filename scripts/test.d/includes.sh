#!/usr/bin/env bash
# Whole-module headers (<QtTest>, <QtWidgets>, ...) make moc and the compiler read all of a
# Qt module for every file that has them; the build stays fast only with per-class headers.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if found=$(grep -rnE '#include <Qt(Core|Gui|Widgets|Network|Test|Multimedia|WebSockets|DBus|Svg|Concurrent|HttpServer)>' \
             "$root/src" "$root/tests" "$root/tools" "$root/bench" --include='*.cpp' --include='*.h' 2>/dev/null); then
  echo "whole-module Qt includes (use the per-class headers):" >&2
  echo "$found" >&2
  exit 1
fi
echo "includes: per-class Qt headers only"
