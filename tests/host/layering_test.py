#!/usr/bin/env python3
"""The include graph of host/ against the layers the build declares.

    layering_test.py LAYERS HOST_DIR

LAYERS is the build's host/layers.txt, one `folder:lower,lower` a line:
host/<folder>/ may include from its own folder, from the folders named, and
from the folders below those. The test fails on an include that runs back
up (or sideways, to a folder that is not below), and on files that include
each other in a loop, counting a .cpp and its .h as one file.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"host/([^/"]+)/([^"]+)"', re.MULTILINE)


def read_layers(text):
    below = {}
    for line in text.splitlines():
        if not line.strip():
            continue
        folder, _, lower = line.partition(":")
        below[folder] = [name for name in lower.split(",") if name]
    return below


def reachable(below, folder):
    seen, stack = set(), list(below.get(folder, []))
    while stack:
        lower = stack.pop()
        if lower not in seen:
            seen.add(lower)
            stack.extend(below.get(lower, []))
    return seen


def includes(host_dir):
    """(file, its room, [(folder, room) it includes]) for every source."""
    for path in sorted(host_dir.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(host_dir)
        room = str(relative.with_suffix(""))
        targets = [(folder, str(pathlib.Path(folder, name).with_suffix("")))
                   for folder, name in INCLUDE.findall(path.read_text())]
        yield relative, room, targets


def upward_includes(host_dir, below):
    problems = []
    for relative, _, targets in includes(host_dir):
        folder = relative.parts[0]
        if folder not in below:
            problems.append(f"host/{folder}/ is no layer of host/layers.txt")
            continue
        allowed = reachable(below, folder) | {folder}
        for target_folder, target in targets:
            if target_folder not in allowed:
                problems.append(f"host/{relative} includes host/{target}.h, "
                                f"which host/{folder}/ is not above")
    return sorted(set(problems))


def loops(host_dir):
    edges = {}
    for _, room, targets in includes(host_dir):
        edges.setdefault(room, set()).update(t for _, t in targets if t != room)
    problems, state = [], {}

    def visit(room, path):
        state[room] = "open"
        for target in sorted(edges.get(room, ())):
            if state.get(target) == "open":
                cycle = path[path.index(target):] + [target]
                problems.append("host/ files include each other: " + " -> ".join(cycle))
            elif target not in state:
                visit(target, path + [target])
        state[room] = "done"

    for room in sorted(edges):
        if room not in state:
            visit(room, [room])
    return problems


def main():
    layers_file, host_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    below = read_layers(layers_file.read_text())
    problems = upward_includes(host_dir, below) + loops(host_dir)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
