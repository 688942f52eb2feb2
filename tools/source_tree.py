"""What the tree checks of tools/ share: the source root's folders and files,
and how a check reports."""
import os
import sys

# Not source folders: build trees and the repository's own.
NOT_SOURCES = {'build', '.git'}


def top_folders(root):
    return sorted(name for name in os.listdir(root)
                  if name not in NOT_SOURCES and os.path.isdir(os.path.join(root, name)))


def tree_files(root):
    """Every file below the root's folders, as root-relative paths, in order."""
    for top in top_folders(root):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')


def run_check(check, name, failed, passed):
    """Runs check(root) on the root given (else the tree above tools/), prints
    its faults and says so in its exit code."""
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f'{name}: {len(faults)} {failed}', file=sys.stderr)
        return 1
    print(f'{name}: {passed}')
    return 0
