#!/usr/bin/env bash
# Every file compiles with GCC (Debian's own compiler) and without the precompiled header,
# as the Windows build will: each source file once, and each header that no source file
# includes first, on its own. Syntax only, with the flags of the test build
# (OSTRIM_BUILD_DIR, whose generated files it reads), so it costs a parse per file.
# It also holds the one GCC 12 rule of this code base: a braced initializer list (a
# QJsonObject{{...}}, a QStringList{...}) inside a co_await expression does not compile
# there ("array used as initializer"), so such a list is built before the co_await.
# String literals inside co_await expressions are fine.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${OSTRIM_BUILD_DIR:-$root/build-check}"
jobs="${OSTRIM_JOBS:-$(nproc)}"
[ -f "$build/compile_commands.json" ] || { echo "gcc syntax check: no $build/compile_commands.json (build first)" >&2; exit 1; }
list=$(mktemp)
trap 'rm -f "$list"' EXIT
python3 - "$root" "$build/compile_commands.json" >"$list" <<'PY'
import json, os, re, shlex, sys
root, db = sys.argv[1], sys.argv[2]
tops = [os.path.join(root, t) for t in ("src", "tests", "tools", "bench")]
def ours(path):
    return any(path.startswith(t + "/") for t in tops) and "/node_modules/" not in path
def gcc_flags(command):
    out, args, i = [], shlex.split(command), 1
    while i < len(args):
        a = args[i]
        if a in ("-o", "-c", "-Xclang"):  # -Xclang brings the precompiled header, nothing else
            i += 2
            continue
        # Code generation only (sanitizers, debug information), or clang's alone.
        if not (a.startswith(("-fsanitize", "-fno-sanitize", "-g")) or a == "-Winvalid-pch"):
            out.append("-fcoroutines" if a == "-fcoroutines-ts" else a)
        i += 1
    return out
def resolve(name, beside):
    for base in (beside, os.path.join(root, "src"), os.path.join(root, "tests"), root):
        candidate = os.path.realpath(os.path.join(base, name))
        if os.path.exists(candidate):
            return candidate
    return None
flags_of_dir, flags_of_includer, covered = {}, {}, set()
for e in json.load(open(db)):
    f = os.path.realpath(os.path.join(e["directory"], e["file"]))
    if not ours(f):
        continue
    flags = gcc_flags(e["command"])
    flags_of_dir.setdefault(os.path.dirname(f), flags)
    print(shlex.join(["g++"] + flags + ["-fsyntax-only", f]))
    # A header that a source file includes first is checked with that file; the others
    # alone, with the flags of a source file that includes them.
    first = True
    with open(f, errors="replace") as src:
        for line in src:
            m = re.match(r'\s*#\s*include\s*"([^"]+)"', line)
            if m:
                h = resolve(m.group(1), os.path.dirname(f))
                flags_of_includer.setdefault(h, flags)
                if first:
                    covered.add(h)
            if re.match(r"\s*#\s*include", line):
                first = False
for top in tops:
    for d, _, files in os.walk(top):
        for name in sorted(files):
            h = os.path.realpath(os.path.join(d, name))
            if not name.endswith(".h") or h in covered or not ours(h):
                continue
            flags, look = flags_of_includer.get(h), d
            while flags is None and look.startswith(root):
                flags = flags_of_dir.get(look)
                look = os.path.dirname(look)
            if flags is not None:
                print(shlex.join(["g++"] + flags + ["-fsyntax-only", "-x", "c++", "-include", h, "/dev/null"]))
PY
count=$(wc -l <"$list")
log=$(mktemp)
echo "gcc syntax check: $count file(s) on $jobs job(s)"
# Each file's messages go to the log, and a line for each file done to the progress count,
# which tells every twentieth part done: a slow machine's run is not taken for a hung one.
status=0
OSTRIM_GCC_LOG="$log" xargs -P "$jobs" -d '\n' -n 1 \
  bash -c 'eval "$0" >>"$OSTRIM_GCC_LOG" 2>&1; done_status=$?; echo; exit "$done_status"' <"$list" |
  { done_files=0 told=0
    while read -r _; do
      done_files=$((done_files + 1))
      if [ $((done_files * 20 / count)) -gt "$told" ] || [ "$done_files" = "$count" ]; then
        told=$((done_files * 20 / count))
        echo "gcc syntax check: $done_files/$count done"
      fi
    done; } || status=$?
if [ "$status" != 0 ]; then
  grep -E 'error|Error' -A3 "$log" | head -n 80 >&2
  echo "gcc syntax check: failures (full log: $log)" >&2
  exit 1
fi
rm -f "$log"
echo "gcc syntax check: $count file(s) compiled without the precompiled header"
