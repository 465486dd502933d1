#!/usr/bin/env bash
# New and changed lines follow .clang-format. Only those: the code was written before the
# file and no configuration matches all of it, so formatting every file would rewrite
# lines nobody touched. The lines checked are those that differ from where this branch
# left main (its merge base), uncommitted ones included; on main itself, or in a clean
# clone, only uncommitted lines, so a clean checkout passes. Files git does not track yet
# are not seen. Outside a git checkout there is nothing to compare with and the step passes.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "format: not a git checkout, nothing to compare"
  exit 0
fi
base=HEAD
for main in main origin/main; do
  if git rev-parse --verify -q "$main^{commit}" >/dev/null; then
    base=$(git merge-base HEAD "$main")
    break
  fi
done
out=$(git-clang-format-14 --binary clang-format-14 --style file --extensions cpp,h --diff "$base" -- src tests tools bench 2>&1) || true
case "$out" in
  "" | *"no modified files to format"* | *"clang-format did not modify any files"*)
    echo "format: the lines changed since $(git rev-parse --short "$base") follow .clang-format" ;;
  *)
    echo "format: lines changed since $(git rev-parse --short "$base") that .clang-format would write otherwise (git-clang-format-14 -f $(git rev-parse --short "$base") applies it):" >&2
    echo "$out" >&2
    exit 1 ;;
esac
