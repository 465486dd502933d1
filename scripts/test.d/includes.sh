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

# The floors, bottom up: core <- shared <- features <- app (src/main.cpp is the app's). A
# file includes only its own floor and those below, so what a floor offers stays free of
# what is built on it; a test sits on the floor of the code it mirrors.
cd "$root"
up=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(core|shared|features|app)/' src tests \
       --include='*.cpp' --include='*.h' 2>/dev/null |
     awk -F: '
       function floor(name) { return name == "core" ? 0 : name == "shared" ? 1 : name == "features" ? 2 : name == "app" ? 3 : -1 }
       {
         file = $1; line = $2; text = substr($0, length(file) + length(line) + 3)
         split(file, part, "/")
         own = part[2] == "main.cpp" && part[1] == "src" ? "app" : part[2]
         if (floor(own) < 0) next
         match(text, /"[a-z_]+\//); target = substr(text, RSTART + 1, RLENGTH - 2)
         match(text, /"[^"]+"/); header = substr(text, RSTART, RLENGTH)
         if (floor(target) > floor(own))
           printf "%s:%s: a file of %s includes %s, which is on %s, a floor above\n", file, line, own, header, target
       }')
if [ -n "$up" ]; then
  echo "includes that run up a floor (core <- shared <- features <- app; a file includes only its own floor and those below):" >&2
  echo "$up" >&2
  exit 1
fi
echo "includes: no file includes a floor above its own"

# The features stand in the order of src/features/order.txt (bottom first): a feature's files
# include, and its targets link, only the features listed before it, so no two features
# reach each other. What the files include is read, not what they mention.
python3 "$root/scripts/feature-graph.py" --check
