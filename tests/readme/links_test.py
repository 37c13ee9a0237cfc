#!/usr/bin/env python3
"""Every link of README.md, CONTRIBUTING.md and docs/*.md resolves.

    links_test.py SOURCE_DIR

A link to a file of the tree must name one that exists, and its #anchor a
heading of that file (GitHub's anchors: lower case, spaces as hyphens,
punctuation dropped); a link to a heading of the same file likewise. Links
to other sites (http:, https:, mailto:) are not fetched: the tests run
offline.
"""

import os
import re
import sys

LINK = re.compile(r"(?<!!)\[(?:[^\]\[]|\[[^\]]*\])*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
IMAGE = re.compile(r"!\[[^\]]*\]\(([^)\s]+)\)")
REFERENCE = re.compile(r"^\[[^\]]+\]:\s+(\S+)", re.MULTILINE)
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$", re.MULTILINE)
FENCE = re.compile(r"^```.*?^```", re.MULTILINE | re.DOTALL)
CODE = re.compile(r"`[^`\n]*`")


def anchor(heading):
    text = re.sub(r"[`*_]", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as text:
        content = FENCE.sub("", text.read())
    seen, found = {}, set()
    for heading in HEADING.findall(content):
        name = anchor(heading)
        count = seen.get(name, 0)
        seen[name] = count + 1
        found.add(name if count == 0 else f"{name}-{count}")
    return found


def documents(root):
    names = ["README.md", "CONTRIBUTING.md"]
    names += sorted("docs/" + n for n in os.listdir(os.path.join(root, "docs")) if n.endswith(".md"))
    return [n for n in names if os.path.exists(os.path.join(root, n))]


def problems_of(root, document):
    path = os.path.join(root, document)
    with open(path, encoding="utf-8") as text:
        content = text.read()
    # Indented blocks and code spans show text, not links.
    content = FENCE.sub("", content)
    content = "\n".join(line for line in content.split("\n") if not line.startswith("    "))
    content = CODE.sub("", content)
    targets = LINK.findall(content) + IMAGE.findall(content) + REFERENCE.findall(content)
    problems = []
    for target in targets:
        if re.match(r"^[a-z]+:", target):
            continue
        file_part, _, fragment = target.partition("#")
        linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part \
            else path
        if not os.path.exists(linked):
            problems.append(f"{document}: the link {target} names {os.path.relpath(linked, root)}, "
                            "which does not exist")
        elif fragment and linked.endswith(".md") and fragment not in anchors(linked):
            problems.append(f"{document}: the link {target} names no heading of "
                            f"{os.path.relpath(linked, root)}")
    return problems


def main():
    root = sys.argv[1]
    problems = [p for document in documents(root) for p in problems_of(root, document)]
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
