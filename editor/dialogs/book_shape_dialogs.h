// The book-wide settings of the open book: page layout (predefined or the
// user's own), cover, spread size, paper and music. Each entry point runs its
// dialog (or the layout flow) modally over the book window's book, writes the
// change into the book and refreshes the book window as far as the change
// needs; Cancel leaves the book as it was.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

class CBookWnd;

// The layout flow: predefined or custom, then the chosen dialog. True when
// the book got a new layout (the spreads were re-flowed, the book window
// refreshed, the new-book defaults saved); the caller then repaints its
// photo list and book frame.
bool RunPageLayoutSettings(HWND parent, CBookWnd& book);
// Covers, title, author, fonts, colours. True on OK. The book window is
// refreshed when the front cover is on show, whatever the result.
bool RunCoverSettings(HWND parent, CBookWnd& book);
// Page size at actual size. True on OK (the new-book defaults are then
// saved); the book window is refitted either way.
bool RunSpreadSizeSettings(HWND parent, CBookWnd& book);
// Background paper. True on OK (the new-book defaults are then saved).
bool RunPaperSettings(HWND parent, CBookWnd& book);
// The book's music: select, try, delete. True on OK.
bool RunMusicSettings(HWND parent, CBookWnd& book);

// The common dialogs these settings open, replaceable by tests. `filter` is
// in the "name|pattern||" form; each returns false when the user cancels.
struct BookShapePickers {
  std::function<bool(HWND owner, bool save, const std::wstring& filter, const wchar_t* defaultExt,
                     std::wstring& path)>
      file;
  std::function<bool(HWND owner, LOGFONTW& font, COLORREF& colour)> font;
  std::function<bool(HWND owner, COLORREF& colour)> colour;
};
// Empty members use the system's dialogs.
void SetBookShapePickers(BookShapePickers pickers);
// Test seam: whether this machine has a sound output, in place of asking the
// system (an empty function asks it again).
void SetSoundOutputProbe(std::function<bool()> hasOutput);
