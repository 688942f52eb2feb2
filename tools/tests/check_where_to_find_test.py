#!/usr/bin/env python3
"""tools/check-where-to-find.py against small trees and the real one."""
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, os.path.join(HERE, '..'))
_spec = importlib.util.spec_from_file_location('where', os.path.join(HERE, '..', 'check-where-to-find.py'))
where = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(where)

DOC = '''# Architecture

## Where to find a subject

- **Editor** (`editor/`): thumbnails `shell/tn_dlg.*`, `shell/tn_grid.cpp`;
  browsing `shell/browse_*`; order `bookmodel/photo_order.*`.
- **Rozizu** (`rozizu/`): everything.

## Next
'''
FILES = ['editor/shell/tn_dlg.h', 'editor/shell/tn_dlg.cpp', 'editor/shell/tn_grid.cpp',
         'editor/shell/browse_list.cpp', 'editor/tests/tn_test.cpp', 'editor/program/main.cpp',
         'bookmodel/photo_order.h', 'rozizu/app.cpp']


def make_tree(root, doc, files):
    for path in files + ['docs/architecture.md']:
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(doc if path == 'docs/architecture.md' else '\n')


class CheckWhereToFind(unittest.TestCase):
    def faults(self, doc=DOC, files=FILES):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, doc, files)
            return where.check(root)

    def test_a_map_that_names_every_file_passes(self):
        self.assertEqual(self.faults(), [])

    def test_each_gap_fails(self):
        cases = [
            ('a pattern that finds nothing', DOC.replace('`shell/tn_grid.cpp`', '`shell/tn_list.cpp`'), FILES,
             'shell/tn_list.cpp'),
            ('a pattern that finds only the header', DOC.replace('`shell/tn_dlg.*`', '`shell/tn_dlg.h`'), FILES,
             'editor/shell/tn_dlg.cpp'),
            ('a new file named by nothing', DOC, FILES + ['editor/shell/tn_loader.cpp'], 'editor/shell/tn_loader.cpp'),
            ('no section', '# Architecture\n', FILES, 'bullets'),
        ]
        for what, doc, files, named in cases:
            with self.subTest(what):
                faults = self.faults(doc, files)
                self.assertTrue(any(named in fault for fault in faults), faults)

    def test_the_real_tree_passes(self):
        faults = where.check(ROOT)
        self.assertEqual(faults, [], '\n' + '\n'.join(faults))


if __name__ == '__main__':
    unittest.main()
