#!/usr/bin/env python3
"""Fails when an include runs against the layers (docs/architecture.md).

Every quoted include of the product code, its tests and benchmarks included,
names a file from the source root. A folder may include only the folders its
layer stands on:

  framework      Win32 and the standard library alone
  foundation     framework (foundation/ui is above the rest of foundation)
  bookmodel      foundation, framework
  programs       editor, manager, discwriter, rozizu: the libraries below and
                 their own folder, never another program's
  editor         viewers below dialogs below shell

Usage: tools/check-includes.py [source root]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = ('.h', '.cpp', '.rc', '.dlg')
BELOW_PROGRAMS = ['framework/', 'foundation/', 'bookmodel/', 'resources/']

# (folder, the folders it may include, the folders it never includes even
# where the first list allows them). The longest matching folder decides.
RULES = [
    ('framework/', ['framework/'], []),
    ('foundation/', ['framework/', 'foundation/', 'resources/'], ['foundation/ui/']),
    ('foundation/ui/', ['framework/', 'foundation/', 'resources/'], []),
    ('bookmodel/', ['framework/', 'foundation/', 'bookmodel/', 'resources/'], []),
    ('editor/', BELOW_PROGRAMS + ['editor/'], []),
    ('editor/viewers/', BELOW_PROGRAMS + ['editor/'], ['editor/shell/', 'editor/dialogs/']),
    ('editor/dialogs/', BELOW_PROGRAMS + ['editor/'], ['editor/shell/']),
    ('manager/', BELOW_PROGRAMS + ['manager/'], []),
    ('discwriter/', BELOW_PROGRAMS + ['discwriter/'], []),
    ('rozizu/', BELOW_PROGRAMS + ['rozizu/'], []),
    ('tools/', ['framework/', 'foundation/', 'bookmodel/', 'tools/'], []),
]


def rule_for(path):
    best = None
    for rule in RULES:
        if path.startswith(rule[0]) and (best is None or len(rule[0]) > len(best[0])):
            best = rule
    return best


def check(root):
    faults = []
    for top in sorted({r[0].split('/')[0] for r in RULES}):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                full = os.path.join(folder, name)
                path = os.path.relpath(full, root).replace(os.sep, '/')
                folder_rule, allowed, refused = rule_for(path)
                with open(full, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if any(target.startswith(r) for r in refused) or \
                                not any(target.startswith(a) for a in allowed):
                            faults.append(f'{path}:{number}: includes "{target}", '
                                          f'outside what {folder_rule} may include')
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..')
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f'check-includes: {len(faults)} include(s) against the layers (docs/architecture.md)',
              file=sys.stderr)
        return 1
    print('check-includes: every include follows the layers')
    return 0


if __name__ == '__main__':
    sys.exit(main())
