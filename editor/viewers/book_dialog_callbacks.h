// The callbacks through which the book window opens its dialogs, from its
// context menu and on a frame's text. The dialogs stand above the viewers:
// the shell hands the window callbacks that run them (CBookWnd::m_dialogs);
// one not handed leaves its menu item out.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "bookmodel/portable/print_job.h"

class CBook;

struct BookDialogCallbacks {
  // The rich-text editor on `path`, modal over `owner`: a frame's text or an
  // attached text object. IDOK when the text was kept.
  std::function<INT_PTR(HWND owner, const std::wstring& path, bool frameText)> editRichText;
  // The same text shown read-only, as the viewer shows a book's texts.
  std::function<void(HWND owner, const std::wstring& path)> showRichText;
  // The coordinates of an object in 1/10000 of the spread, modal over
  // `owner`. IDOK when `rect` took the new values.
  std::function<INT_PTR(HWND owner, RECT* rect)> editCoordinates;
  // The print wizard over `job`, filled with the window's defaults (the
  // spread on show, the cover flag).
  std::function<bool(HWND owner, CBook& book, _PRINTJOB* job)> print;
};
