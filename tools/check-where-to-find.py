#!/usr/bin/env python3
"""Fails when docs/architecture.md's "Where to find a subject" names a file
pattern that matches no file, or leaves a source file of the libraries and
programs unnamed.

Each bullet names its folder first (**Editor** (`editor/`)); a pattern that
begins with a top-level folder is taken from the source root, any other from
the bullet's folder. `name.*` matches every file of that name, `name_*` every
file whose name begins so, and a pattern ending in "/" every file below that
folder. Tests, fuzz targets, benchmarks, test support and the programs' mains
are found by the layout that docs/architecture.md describes and are not named.

Usage: tools/check-where-to-find.py [source root]
"""
import fnmatch
import os
import re
import sys

from source_tree import run_check, tree_files

SECTION = '## Where to find a subject'
SOURCES = ('.h', '.hpp', '.inl', '.c', '.cpp')
NOT_NAMED = re.compile(r'(^|/)(tests|fuzz|bench|testing|program)/')


def bullets(text):
    """(folder, [pattern...]) of each bullet of the section."""
    start = text.find(SECTION)
    if start < 0:
        return []
    body = text[start + len(SECTION):]
    end = body.find('\n## ')
    body = body if end < 0 else body[:end]
    out = []
    for bullet in re.split(r'\n- ', '\n' + body.strip())[1:]:
        patterns = re.findall(r'`([^`]+)`', bullet)
        if patterns:
            out.append((patterns[0], patterns[1:]))
    return out


def matches(pattern, files):
    if pattern.endswith('/'):
        return [f for f in files if f.startswith(pattern)]
    return [f for f in files if fnmatch.fnmatchcase(f, pattern)]


def check(root):
    doc = os.path.join(root, 'docs', 'architecture.md')
    if not os.path.isfile(doc):
        return [f'{doc}: missing']
    with open(doc, encoding='utf-8') as f:
        found = bullets(f.read())
    if not found:
        return [f'{doc}: no "{SECTION[3:]}" bullets']
    files = list(tree_files(root))
    tops = {f.split('/')[0] + '/' for f in files}
    faults, named = [], set()
    for folder, patterns in found:
        if not folder.endswith('/') or not matches(folder, files):
            faults.append(f'{doc}: a bullet\'s folder `{folder}` names no folder of the tree')
            continue
        for pattern in patterns:
            full = pattern if any(pattern.startswith(t) for t in tops) else folder + pattern
            hit = matches(full, files)
            if not hit:
                faults.append(f'{doc}: `{pattern}` ({full}) matches no file')
            named.update(hit)
        named.update(matches(folder, files) if not patterns else [])
    covered = {folder.split('/')[0] + '/' for folder, _ in found}
    for f in files:
        if f.endswith(SOURCES) and f.split('/')[0] + '/' in covered and f not in named and not NOT_NAMED.search(f):
            faults.append(f'{doc}: {f} is named by no pattern')
    return faults


if __name__ == '__main__':
    sys.exit(run_check(check, 'check-where-to-find', 'fault(s)',
                       'every pattern finds a file, every source file is named'))
