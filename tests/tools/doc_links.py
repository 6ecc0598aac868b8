#!/usr/bin/env python3
"""Checks that every relative link in README.md and docs/*.md points to a file that exists and,
where it names a heading (#anchor), to a heading that the file has.

    doc_links.py ROOT

Anchors are made as GitHub makes them: the heading in lower case, without its punctuation, its
spaces made hyphens, and a second heading of the same text given "-1". Links to the web
(http:, https:, mailto:) are not followed. Prints one line per broken link, FILE:LINE: why, and
exits 1 when there is any.
"""
import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def markdown_lines(path):
    """The file's lines outside fenced code blocks, with their numbers, and inline code blanked
    (a link written inside backticks is an example, not a link)."""
    fenced = False
    with open(path, encoding="utf-8") as fh:
        for number, line in enumerate(fh, 1):
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if not fenced:
                yield number, re.sub(r"`[^`]*`", lambda m: " " * len(m.group(0)), line)


def anchor(text):
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)  # a link in a heading keeps its words
    text = text.replace("`", "").strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors_of(path):
    found, seen = set(), {}
    fenced = False
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            match = None if fenced else HEADING.match(line)
            if match:
                base = anchor(match.group(2))
                count = seen.get(base, 0)
                seen[base] = count + 1
                found.add(base if count == 0 else f"{base}-{count}")
    return found


def check(root):
    files = [os.path.join(root, "README.md")]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        files += sorted(os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    problems = []
    for path in files:
        if not os.path.isfile(path):
            continue
        shown = os.path.relpath(path, root)
        for number, line in markdown_lines(path):
            for match in LINK.finditer(line):
                target = match.group(1)
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                    continue
                file_part, _, fragment = target.partition("#")
                linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
                if not os.path.exists(linked):
                    problems.append(f"{shown}:{number}: {target}: no such file")
                elif fragment and linked.endswith(".md") and fragment not in anchors_of(linked):
                    problems.append(f"{shown}:{number}: {target}: no heading #{fragment} in "
                                    f"{os.path.relpath(linked, root)}")
    return problems


def main():
    if len(sys.argv) != 2:
        print("usage: doc_links.py ROOT", file=sys.stderr)
        return 2
    problems = check(sys.argv[1])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
