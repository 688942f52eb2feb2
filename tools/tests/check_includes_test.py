#!/usr/bin/env python3
"""tools/check-includes.py against small trees, one wrong include or link
each, and against the real tree."""
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, os.path.join(HERE, '..'))
_spec = importlib.util.spec_from_file_location('check_includes', os.path.join(HERE, '..', 'check-includes.py'))
check_includes = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_includes)

# A tree that keeps every rule: each layer includes what it may, quoted,
# angled and beside itself, and its CMake lists link what they may.
GOOD = {
    'CMakeLists.txt': 'foreach(dir framework foundation bookmodel editor manager rozizu)\n'
                      '  add_subdirectory(${dir})\nendforeach()\n',
    'framework/window.h': '#include <windows.h>\n#include <vector>\n',
    'framework/window.cpp': '#include "framework/window.h"\n#include "window.h"\n',
    'framework/CMakeLists.txt': 'bw_library(framework SYSTEM_LIBS user32)\n',
    'foundation/paths.h': '#include <framework/window.h>\n',
    'foundation/ui/progress.h': '#include "foundation/paths.h"\n',
    'foundation/CMakeLists.txt': 'bw_library(foundation DEPENDS framework)\n'
                                 'file(GLOB testing_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/testing/*.cpp)\n'
                                 'add_library(bw_testing STATIC ${testing_sources})\n'
                                 'target_link_libraries(bw_testing PUBLIC foundation gmock)\n'
                                 'add_executable(fake_viewer testing/stand_ins/fake_viewer.cpp)\n'
                                 'add_subdirectory(ui)\n',
    'foundation/testing/temp_dir.cpp': '#include "foundation/paths.h"\n',
    'foundation/testing/stand_ins/fake_viewer.cpp': '#include <windows.h>\n',
    'foundation/ui/CMakeLists.txt': 'bw_library(foundation_ui DEPENDS foundation framework)\n',
    'bookmodel/book.h': '#include "foundation/paths.h"\n#include "resources/ids.h"\n',
    'bookmodel/portable/book_data.hpp': '#include <cstdint>\n',
    'bookmodel/CMakeLists.txt': 'bw_library(bookmodel DEPENDS foundation SYSTEM_LIBS gdi32)\n',
    'resources/ids.h': '#define IDS_X 1\n',
    'resources/book.rc': '#pragma code_page(65001)\n#include "ids.h"\n',
    'editor/viewers/book_wnd.h': '#include "bookmodel/book.h"\n',
    'editor/dialogs/cover.cpp': '#include "editor/viewers/book_wnd.h"\n#include "../viewers/book_wnd.h"\n',
    'editor/shell/view.cpp': '#include "editor/dialogs/cover.cpp"\n#include <editor/viewers/book_wnd.h>\n',
    'editor/tests/view_test.cpp': '#include "editor/shell/view.cpp"\n#include "foundation/testing/temp_dir.cpp"\n',
    'editor/CMakeLists.txt': 'bw_library(editor SUBDIRS shell viewers dialogs DEPENDS bookmodel foundation)\n'
                             'bw_program(Viewer OUTPUT Viewer.exe SOURCES program/main.cpp LIBS editor)\n'
                             'add_dependencies(editor_tests Viewer fake_viewer)\n',
    'editor/program/main.cpp': '#include "editor/shell/view.cpp"\n',
    'manager/storage/shelf.h': '#include "bookmodel/book.h"\n',
    'manager/dialogs/settings.cpp': '#include "manager/storage/shelf.h"\n',
    'manager/shell/frame.cpp': '#include "manager/dialogs/settings.cpp"\n#include "foundation/ui/progress.h"\n',
    'manager/CMakeLists.txt': 'add_subdirectory(storage)\nadd_subdirectory(dialogs)\nadd_subdirectory(shell)\n'
                              'bw_library(manager DEPENDS manager_shell manager_dialogs manager_storage)\n'
                              'add_dependencies(manager_tests fake_viewer)\n',
    'manager/storage/CMakeLists.txt': 'bw_library(manager_storage DEPENDS bookmodel foundation)\n'
                                      'bw_link_check(manager_storage)\n',
    'manager/dialogs/CMakeLists.txt': 'bw_library(manager_dialogs DEPENDS manager_storage bookmodel)\n'
                                      'target_sources(manager_dialogs PRIVATE settings.cpp)\n',
    'manager/shell/CMakeLists.txt': 'bw_library(manager_shell DEPENDS manager_dialogs manager_storage foundation_ui)\n',
    'rozizu/cabinet.cpp': '#include "foundation/paths.h"\n',
    'rozizu/CMakeLists.txt': 'bw_library(rozizu DEPENDS foundation)\n'
                             'target_link_libraries(rozizu PRIVATE "$<LINK_ONLY:foundation_ui>;$<$<CONFIG:Debug>:framework>")\n',
    'tools/phototool/phototool.cpp': '#include "foundation/paths.h"\n',
    'tools/journey/journey_test.cpp': '#include "bookmodel/book.h"\n',
    'tools/CMakeLists.txt': 'link_libraries(framework)\nadd_executable(phototool phototool/phototool.cpp)\n'
                            'target_link_libraries(phototool PRIVATE foundation)\nadd_subdirectory(journey)\n',
    'tools/journey/CMakeLists.txt': 'add_executable(journey_tests journey_test.cpp)\n'
                                    'target_link_libraries(journey_tests PRIVATE bookmodel bw_testing)\n'
                                    'add_dependencies(journey_tests Viewer)\n',
    'docs/architecture.md': '# Architecture\n',
}

# (what is wrong, the files that replace or join the good tree's)
BAD = [
    ('a quoted include of a layer above', {'framework/window.cpp': '#include "foundation/paths.h"\n'}),
    ('an angle include of a layer above', {'editor/viewers/book_wnd.h': '#include <editor/shell/view.h>\n'}),
    ('a path through ".."', {'editor/viewers/book_wnd.h': '#include "editor/viewers/../shell/view.cpp"\n'}),
    ('a path beside the file', {'editor/dialogs/cover.cpp': '#include "../shell/view.cpp"\n'}),
    ('a path out of the root', {'rozizu/cabinet.cpp': '#include "../../outside.h"\n'}),
    ('another program\'s folder', {'rozizu/cabinet.cpp': '#include "manager/storage/shelf.h"\n'}),
    ('a .c file', {'framework/fast.c': '#include "bookmodel/book.h"\n'}),
    ('a .hpp file', {'foundation/paths.hpp': '#include "foundation/ui/progress.h"\n'}),
    ('an .inl file', {'framework/window.inl': '#include <foundation/paths.h>\n'}),
    ('a new top-level folder', {'plugins/plugin.cpp': '#include "framework/window.h"\n'}),
    ('the model including a window', {'bookmodel/book.h': '#include "foundation/ui/progress.h"\n'}),
    ('manager storage including its dialogs', {'manager/storage/shelf.h': '#include "manager/dialogs/settings.cpp"\n'}),
    ('manager dialogs including its shell', {'manager/dialogs/settings.cpp': '#include "manager/shell/frame.cpp"\n'}),
    ('a tool including a program', {'tools/phototool/phototool.cpp': '#include "editor/viewers/book_wnd.h"\n'}),
    ('the model linking a window library',
     {'bookmodel/CMakeLists.txt': 'bw_library(bookmodel DEPENDS foundation foundation_ui)\n'}),
    ('a program linking another program',
     {'rozizu/CMakeLists.txt': 'bw_library(rozizu DEPENDS foundation)\n'
                               'target_link_libraries(rozizu_tests PRIVATE manager)\n'}),
    ('a test running another program\'s stand-in',
     {'manager/CMakeLists.txt': 'bw_library(manager SUBDIRS storage dialogs shell DEPENDS bookmodel)\n'
                                'add_executable(fake_manager tests/fake_manager/fake_manager.cpp)\n',
      'manager/tests/fake_manager/fake_manager.cpp': '#include <windows.h>\n',
      'rozizu/CMakeLists.txt': 'bw_library(rozizu DEPENDS foundation)\nadd_dependencies(rozizu_tests fake_manager)\n'}),
    ('a test built from another program\'s folder',
     {'rozizu/CMakeLists.txt': 'bw_library(rozizu DEPENDS foundation)\n'
                               'add_executable(rozizu_probe ${CMAKE_SOURCE_DIR}/editor/tests/view_test.cpp)\n'}),
    ('a link in a generator expression',
     {'bookmodel/CMakeLists.txt': 'bw_library(bookmodel DEPENDS foundation)\n'
                                  'target_link_libraries(bookmodel PRIVATE $<LINK_ONLY:foundation_ui>)\n'}),
    ('a folder-wide link that reaches the folders below',
     {'manager/CMakeLists.txt': 'link_libraries(manager_shell)\n'
                                'add_subdirectory(storage)\nadd_subdirectory(dialogs)\nadd_subdirectory(shell)\n'
                                'bw_library(manager DEPENDS manager_shell manager_dialogs manager_storage)\n'}),
    ('a file of a layer above pulled into a target',
     {'manager/storage/CMakeLists.txt': 'bw_library(manager_storage DEPENDS bookmodel foundation)\n'
                                        'target_sources(manager_storage PRIVATE ../shell/frame.cpp)\n'}),
    ('a tool running a program', {'tools/CMakeLists.txt': 'add_executable(phototool phototool/phototool.cpp)\n'
                                                          'add_dependencies(phototool Viewer)\n'}),
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w', encoding='utf-8') as f:
            f.write(text)


class CheckIncludes(unittest.TestCase):
    def test_a_tree_that_keeps_the_layers_passes(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root, GOOD)
            self.assertEqual(check_includes.check(root), [])

    def test_each_wrong_include_or_link_fails_alone(self):
        for what, files in BAD:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                make_tree(root, {**GOOD, **files})
                faults = check_includes.check(root)
                self.assertTrue(faults)
                for fault in faults:  # told where it is, and nowhere else
                    self.assertTrue(fault.startswith(tuple(files)), fault)

    def test_a_root_without_sources_fails(self):
        with tempfile.TemporaryDirectory() as root:
            self.assertNotEqual(check_includes.check(os.path.join(root, 'missing')), [])
            self.assertNotEqual(check_includes.check(root), [])
            make_tree(root, {'docs/readme.md': 'text\n', 'framework/window.h': '\n'})
            self.assertNotEqual(check_includes.check(root), [])

    def test_the_real_tree_passes(self):
        faults = check_includes.check(ROOT)
        self.assertEqual(faults, [], '\n' + '\n'.join(faults))


if __name__ == '__main__':
    unittest.main()
