#!/usr/bin/env python3
"""Fails when an include or a link runs against the layers (docs/architecture.md).

Every include of the product code, its tests and benchmarks included, is
read: quoted ones (found beside the including file, else from the source
root) and angle ones that name a folder of the source root. The path is
normalised ("a/../b" is "b") before it is judged. A folder may include only
the folders its layer stands on:

  framework      Win32 and the standard library alone
  foundation     framework (foundation/ui is above the rest of foundation)
  bookmodel      foundation without foundation/ui, framework
  programs       editor, manager, discwriter, rozizu: the libraries below and
                 their own folder, never another program's
  editor         viewers below dialogs below shell
  manager        storage below dialogs below shell
  tools          the libraries below the programs (the journey runs the
                 programs, as a user does)

The CMake lists are held to the same rules: a target may link, and be built
from, only what its folder may include, and a test may have built before it
only what its folder may run. Links are read inside generator expressions
("$<LINK_ONLY:foundation_ui>") too; a folder-wide link_libraries() links
every target of its folder and the folders below it; target_sources() builds
a target from what it names as add_executable() does. A source file in a
folder no rule covers, a root without the libraries, or a root where nothing
was read fails too.

Usage: tools/check-includes.py [source root]
"""
import os
import posixpath
import re
import sys

from source_tree import NOT_SOURCES, run_check, top_folders, tree_files

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SOURCES = ('.h', '.hh', '.hpp', '.hxx', '.inl', '.ipp', '.c', '.cc', '.cpp', '.cxx', '.rc', '.rc2', '.dlg')
BELOW_PROGRAMS = ['framework/', 'foundation/', 'bookmodel/', 'resources/']
PROGRAMS = ['editor/', 'manager/', 'discwriter/', 'rozizu/']

# (folder, the folders it may include, the folders it never includes even
# where the first list allows them). The longest matching folder decides.
RULES = [
    ('framework/', ['framework/'], []),
    ('foundation/', ['framework/', 'foundation/', 'resources/'], ['foundation/ui/']),
    ('foundation/ui/', ['framework/', 'foundation/', 'resources/'], []),
    ('bookmodel/', ['framework/', 'foundation/', 'bookmodel/', 'resources/'], ['foundation/ui/']),
    ('resources/', ['resources/'], []),
    ('editor/', BELOW_PROGRAMS + ['editor/'], []),
    ('editor/viewers/', BELOW_PROGRAMS + ['editor/'], ['editor/shell/', 'editor/dialogs/']),
    ('editor/dialogs/', BELOW_PROGRAMS + ['editor/'], ['editor/shell/']),
    ('manager/', BELOW_PROGRAMS + ['manager/'], []),
    ('manager/storage/', BELOW_PROGRAMS + ['manager/'], ['manager/shell/', 'manager/dialogs/']),
    ('manager/dialogs/', BELOW_PROGRAMS + ['manager/'], ['manager/shell/']),
    ('discwriter/', BELOW_PROGRAMS + ['discwriter/'], []),
    ('rozizu/', BELOW_PROGRAMS + ['rozizu/'], []),
    ('tools/', ['framework/', 'foundation/', 'bookmodel/', 'resources/', 'tools/'], []),
]
# What a folder's targets may have built before them beyond what they may
# link: the journey starts the programs themselves.
MAY_RUN = {'tools/journey/': PROGRAMS}
# The folders a real source root has: without them it is not one.
REQUIRED = ['framework/', 'foundation/', 'bookmodel/']


def rule_for(path):
    best = None
    for rule in RULES:
        if path.startswith(rule[0]) and (best is None or len(rule[0]) > len(best[0])):
            best = rule
    return best


def allows(rule, target, extra=()):
    _, allowed, refused = rule
    return not any(target.startswith(r) for r in refused) and \
        any(target.startswith(a) for a in list(allowed) + list(extra))


def source_files(root):
    return [f for f in tree_files(root) if f.lower().endswith(SOURCES)]


def include_target(root, path, quoted, name):
    """The root-relative path an include names, or None for a system header."""
    name = name.replace('\\', '/')
    if quoted:
        beside = posixpath.normpath(posixpath.join(posixpath.dirname(path), name))
        if not beside.startswith('../') and os.path.isfile(os.path.join(root, beside)):
            return beside
        return posixpath.normpath(name)
    first = posixpath.normpath(name).split('/')[0]
    if first == '..' or (first not in NOT_SOURCES and '/' in name and
                         os.path.isdir(os.path.join(root, first))):
        return posixpath.normpath(name)
    return None


def check_includes(root, files):
    faults = []
    for path in files:
        rule = rule_for(path)
        if rule is None:
            faults.append(f'{path}: in a folder no layer rule covers (docs/architecture.md)')
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                quoted = m.group(1) is not None
                written = m.group(1) if quoted else m.group(2)
                target = include_target(root, path, quoted, written)
                if target is None:
                    continue
                if target.startswith('../') or target == '..':
                    faults.append(f'{path}:{number}: includes "{written}", outside the source root')
                elif not allows(rule, target):
                    shown = f'"{written}"' if target == written else f'"{written}" ({target})'
                    faults.append(f'{path}:{number}: includes {shown}, outside what {rule[0]} may include')
    return faults


# --- CMake lists -----------------------------------------------------------

COMMAND = re.compile(r'([A-Za-z_][A-Za-z0-9_]*)\s*\(')
VARIABLE = re.compile(r'\$\{([A-Za-z0-9_]+)\}')
# What separates the names of a link argument: a list's ";" and a generator
# expression's "$<", ":", "," and ">". Names that are no target (LINK_ONLY,
# CONFIG, a system library) are not judged.
LINK_NAME_SEPARATORS = re.compile(r'[$<>:,;]+')
LINK_KEYWORDS = ('PRIVATE', 'PUBLIC', 'INTERFACE', 'LINK_PRIVATE', 'LINK_PUBLIC', 'LINK_INTERFACE_LIBRARIES')


def link_names(args):
    return [n for a in args if a not in LINK_KEYWORDS for n in LINK_NAME_SEPARATORS.split(a) if n]


def cmake_calls(text):
    """(command, arguments) of each call, comments and quotes taken away."""
    text = re.sub(r'#[^\n]*', '', text)
    calls = []
    at = 0
    while True:
        m = COMMAND.search(text, at)
        if not m:
            return calls
        depth, end = 1, m.end()
        while end < len(text) and depth:
            depth += {'(': 1, ')': -1}.get(text[end], 0)
            end += 1
        body = text[m.end():end - 1]
        calls.append((m.group(1).lower(), [a.strip('"') for a in re.findall(r'"[^"]*"|[^\s()]+', body)]))
        at = end


class Target:
    """A target, and what it is built from, links and has built before it,
    each with the list that says so."""
    def __init__(self, name, folder, lists):
        self.name, self.folder, self.lists = name, folder, lists
        self.sources, self.links, self.runs = [], [], []


def read_cmake(root):
    """Targets by name, and the folder-wide links (folder, list, names),
    from every CMakeLists.txt of the root."""
    targets = {}
    folder_links = []
    libraries = {}  # bw_library name -> its folder
    for top in [''] + top_folders(root):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            if top == '':
                dirs[:] = []
            if 'CMakeLists.txt' not in files:
                continue
            here = os.path.relpath(folder, root).replace(os.sep, '/')
            here = '' if here == '.' else here + '/'
            lists = here + 'CMakeLists.txt'
            with open(os.path.join(folder, 'CMakeLists.txt'), encoding='utf-8', errors='replace') as f:
                calls = cmake_calls(f.read())
            # A path from a variable is whole ("/..." from the root); any other is the folder's own.
            variables = {'CMAKE_SOURCE_DIR': '/', 'CMAKE_CURRENT_SOURCE_DIR': '/' + here}

            def expand(args):
                out = []
                for a in args:
                    names = VARIABLE.findall(a)
                    if len(names) == 1 and a == '${' + names[0] + '}' and isinstance(variables.get(names[0]), list):
                        out.extend(variables[names[0]])
                        continue
                    if any(not isinstance(variables.get(n), str) for n in names):
                        continue  # an unknown value: not judged
                    a = VARIABLE.sub(lambda v: variables[v.group(1)], a)
                    if a.startswith('/'):
                        a = a.lstrip('/')
                    elif a and not a.startswith('$'):
                        a = here + a if ('/' in a or '.' in a) else a
                    out.append(a)
                return out

            def source_paths(args):
                return [posixpath.normpath(a) for a in expand(args)
                        if a.lower().endswith(SOURCES) or '*' in a]

            # A target belongs to the folder of its first source when that
            # lies in the list's folder, else to the list's folder.
            def define(name, sources):
                sources = [s for s in sources if s]
                folder_of = posixpath.dirname(sources[0]) + '/' if sources else here
                if not folder_of.startswith(here):
                    folder_of = here
                target = targets.setdefault(name, Target(name, folder_of, lists))
                target.sources += [(s, lists) for s in sources]
                return target

            for command, args in calls:
                if not args:
                    continue
                if command == 'set':
                    variables[args[0]] = expand(args[1:])
                elif command == 'file' and len(args) > 2 and args[0].upper() in ('GLOB', 'GLOB_RECURSE'):
                    variables[args[1]] = [a for a in expand(args[2:]) if a != 'CONFIGURE_DEPENDS']
                elif command == 'bw_library':
                    name, mode, depends = args[0], None, []
                    for a in args[1:]:
                        if a in ('SUBDIRS', 'DEPENDS', 'SYSTEM_LIBS'):
                            mode = a
                        elif mode == 'DEPENDS':
                            depends.append(a)
                    libraries[name] = here
                    for made, folder_of, links in (
                            (name, here, depends),
                            (name + '_portable', here + 'portable/', [d + '_portable' for d in depends]),
                            (name + '_tests', here + 'tests/', [name]),
                            (name + '_portable_tests', here + 'tests/portable/', [name + '_portable'])):
                        targets.setdefault(made, Target(made, folder_of, lists)).links += [(n, lists) for n in links]
                elif command in ('add_executable', 'add_library'):
                    kinds = ('STATIC', 'SHARED', 'MODULE', 'INTERFACE', 'OBJECT', 'WIN32', 'EXCLUDE_FROM_ALL')
                    define(args[0], source_paths([a for a in args[1:] if a not in kinds]))
                elif command == 'bw_program':
                    mode, sources, libs = None, [], []
                    for a in args[1:]:
                        if a in ('OUTPUT', 'SOURCES', 'LIBS'):
                            mode = a
                        elif mode == 'SOURCES':
                            sources.append(a)
                        elif mode == 'LIBS':
                            libs.append(a)
                    define(args[0], source_paths(sources)).links += [(n, lists) for n in libs]
                elif command == 'target_link_libraries':
                    target = targets.setdefault(args[0], Target(args[0], here, lists))
                    target.links += [(n, lists) for n in link_names(expand(args[1:]))]
                elif command == 'link_libraries':
                    folder_links.append((here, lists, link_names(expand(args))))
                elif command == 'target_sources':
                    target = targets.setdefault(args[0], Target(args[0], here, lists))
                    target.sources += [(s, lists) for s in source_paths(args[1:]) if s]
                elif command == 'add_dependencies':
                    target = targets.setdefault(args[0], Target(args[0], here, lists))
                    target.runs += [(n, lists) for n in expand(args[1:])]
    return targets, folder_links


def list_folder(target):
    """The folder of the list that made the target ("" for the root's)."""
    folder = posixpath.dirname(target.lists)
    return folder + '/' if folder else ''


def check_links(root):
    faults = []
    targets, folder_links = read_cmake(root)
    for target in sorted(targets.values(), key=lambda t: t.name):
        rule = rule_for(target.folder)
        if rule is None:
            if target.sources or target.links or target.runs:
                faults.append(f'{target.lists}: target {target.name} is built in {target.folder or "the root"}, '
                              f'a folder no layer rule covers')
            continue
        for source, lists in target.sources:
            if source.startswith('../') or not allows(rule, source):
                faults.append(f'{lists}: target {target.name} ({target.folder}) is built from '
                              f'{source}, outside what {rule[0]} may include')
        for kind, names, extra in (('links', target.links, ()),
                                   ('has built first', target.runs,
                                    next((v for k, v in MAY_RUN.items() if target.folder.startswith(k)), ()))):
            for name, lists in names:
                other = targets.get(name)
                if other is None or other is target:
                    continue  # a system library or a package's target
                if not allows(rule, other.folder, extra):
                    faults.append(f'{lists}: target {target.name} ({target.folder}) {kind} '
                                  f'{name} ({other.folder}), outside what {rule[0]} may include')
    # A folder-wide link reaches the folder's own targets and those of every
    # folder below it: each must be allowed it.
    for here, lists, names in folder_links:
        reached = sorted({here} | {t.folder for t in targets.values() if list_folder(t).startswith(here)})
        for name in names:
            other = targets.get(name)
            if other is None:
                continue
            refused = [f for f in reached if rule_for(f) and not allows(rule_for(f), other.folder)]
            if refused:
                faults.append(f'{lists}: link_libraries links {name} ({other.folder}) into the targets of '
                              f'{here or "the root"} and below, outside what {rule_for(refused[0])[0]} may include')
    return faults


def check(root):
    if not os.path.isdir(root):
        return [f'{root}: no such folder']
    files = list(source_files(root))
    faults = []
    for folder in REQUIRED:
        if not any(f.startswith(folder) for f in files):
            faults.append(f'{root}: no source file in {folder}: not a source root')
    if not files:
        return faults + [f'{root}: no source file read']
    return faults + check_includes(root, files) + check_links(root)


if __name__ == '__main__':
    sys.exit(run_check(check, 'check-includes', 'include(s) or link(s) against the layers (docs/architecture.md)',
                       'every include and link follows the layers'))
