#!/usr/bin/env python3
"""The features' include graph, read from what the files under src/features include.

An arrow A -> B means a file of feature A includes a header of feature B. The features stand
in the order written in src/features/order.txt (bottom first): a feature includes only the
features listed before it, and its CMake targets link only theirs. With --check this prints
the includes and links that break the order and the cycles, and fails on any; without it, it
prints the graph and its figures.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"features/([a-z_]+)/')


def features(root):
    base = os.path.join(root, "src", "features")
    return sorted(d for d in os.listdir(base) if os.path.isdir(os.path.join(base, d)))


def read_order(root):
    path = os.path.join(root, "src", "features", "order.txt")
    order = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            name = line.split("#", 1)[0].strip()
            if name:
                order.append(name)
    return order


def arrows(root, names):
    """{(from, to): [file:line, ...]} for every include of one feature by another."""
    found = {}
    for name in names:
        top = os.path.join(root, "src", "features", name)
        for folder, _, files in os.walk(top):
            for file in sorted(files):
                if not file.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, file)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if match and match.group(1) != name:
                            where = "%s:%d" % (os.path.relpath(path, root), number)
                            found.setdefault((name, match.group(1)), []).append(where)
    return found


TARGET = re.compile(r"\bostrim_feature_([a-z_]+)")


def links(root, names):
    """[(from, to, file:line)] for every feature target a feature's CMakeLists.txt names."""
    found = []
    for name in names:
        top = os.path.join(root, "src", "features", name)
        for folder, _, files in os.walk(top):
            if "CMakeLists.txt" not in files:
                continue
            path = os.path.join(folder, "CMakeLists.txt")
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    for match in TARGET.finditer(line.split("#", 1)[0]):
                        # A feature's targets are its name, or its name and a suffix (_ui).
                        owner = max((n for n in names if match.group(1) == n or match.group(1).startswith(n + "_")),
                                    key=len, default=None)
                        if owner and owner != name:
                            found.append((name, owner, "%s:%d" % (os.path.relpath(path, root), number)))
    return found


def cycles(names, edges):
    """The strongly connected parts of more than one feature (Tarjan)."""
    after = {n: sorted({b for (a, b) in edges if a == n}) for n in names}
    index, low, stack, on, parts, counter = {}, {}, [], set(), [], [0]

    def visit(n):
        index[n] = low[n] = counter[0]
        counter[0] += 1
        stack.append(n)
        on.add(n)
        for m in after[n]:
            if m not in index:
                visit(m)
                low[n] = min(low[n], low[m])
            elif m in on:
                low[n] = min(low[n], index[m])
        if low[n] == index[n]:
            part = []
            while True:
                m = stack.pop()
                on.discard(m)
                part.append(m)
                if m == n:
                    break
            if len(part) > 1:
                parts.append(sorted(part))

    for n in names:
        if n not in index:
            visit(n)
    return parts


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    check = "--check" in sys.argv[1:]
    names = features(root)
    order = read_order(root)
    edges = arrows(root, names)
    problems = []
    missing = sorted(set(names) - set(order))
    unknown = sorted(set(order) - set(names))
    if missing:
        problems.append("features missing from src/features/order.txt: " + " ".join(missing))
    if unknown:
        problems.append("src/features/order.txt names no such feature: " + " ".join(unknown))
    rank = {n: i for i, n in enumerate(order)}
    against = sorted((a, b) for (a, b) in edges if a in rank and b in rank and rank[b] >= rank[a])
    mutual = sorted((a, b) for (a, b) in edges if a < b and (b, a) in edges)
    parts = cycles(names, edges)
    if check:
        for a, b in against:
            for where in edges[(a, b)]:
                problems.append("%s: %s includes %s, which comes after it in src/features/order.txt" % (where, a, b))
        for a, b, where in links(root, names):
            if a in rank and b in rank and rank[b] >= rank[a]:
                problems.append("%s: %s links the target of %s, which comes after it in src/features/order.txt"
                                % (where, a, b))
        for part in parts:
            problems.append("the features include each other in a cycle: " + " ".join(part))
        if problems:
            print("the features' includes break their order (src/features/order.txt lists them bottom first;"
                  " a feature includes only those listed before it):", file=sys.stderr)
            for p in problems:
                print(p, file=sys.stderr)
            return 1
        print("features: %d include arrows among %d features, all down the order, no cycle" % (len(edges), len(names)))
        return 0
    for (a, b) in sorted(edges, key=lambda e: (rank.get(e[0], -1), e[1])):
        mark = "  AGAINST THE ORDER" if (a, b) in against else ""
        print("%-16s -> %-16s %3d include(s)%s" % (a, b, len(edges[(a, b)]), mark))
    print()
    print("features: %d; include arrows: %d; against the order: %d; include lines across features: %d"
          % (len(names), len(edges), len(against), sum(len(v) for v in edges.values())))
    print("pairs that include each other: %d %s" % (len(mutual), " ".join("%s<->%s" % p for p in mutual)))
    print("cycles (features that reach each other): %s" % ("; ".join(" ".join(p) for p in parts) or "none"))
    for p in problems:
        print(p)
    return 0


if __name__ == "__main__":
    sys.exit(main())
