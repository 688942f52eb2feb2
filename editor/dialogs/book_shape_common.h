// What the book-wide settings dialogs share: the common dialogs (behind the
// test seam), the picture-list items, the page-number controls and the book
// window refresh.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "bookmodel/portable/book_profile.h"

class CBookWnd;

namespace bookshape {

bool PickFile(HWND owner, bool save, const std::wstring& filter, const wchar_t* defaultExt, std::wstring& path);
bool PickFont(HWND owner, LOGFONTW& font, COLORREF& colour);
bool PickColour(HWND owner, COLORREF& colour);

LOGFONTW ToLogFont(const PortableLogFont& f);
PortableLogFont FromLogFont(const LOGFONTW& f);

// One item of a picture list: white, the picture (drawn by `draw` into its
// rectangle) centred with a grey border and, unless focused, a drop shadow;
// mirrored left to right when asked; the selection mark and focus rectangle.
void DrawPictureItem(const DRAWITEMSTRUCT& item, SIZE picture, bool mirror,
                     const std::function<void(HDC dc, const RECT& rect)>& draw);

// The page-number controls of the layout dialogs: show check box, place
// radios a..g, offset trackbar with its number, font button and the place
// picture.
class PageNumberControls {
 public:
  // Fills the controls from the style and the hidden flag; takes the
  // picture's place (its static is hidden).
  void Init(HWND dlg, const _PAGENUMSTYLE& style, bool hidden);
  void Enable(HWND dlg, bool shown);
  // The checked place (first match in the table's order), or the style's
  // own when none is checked.
  int32_t CheckedPosition(HWND dlg, int32_t current) const;
  // WM_HSCROLL of the offset trackbar: true when it was that trackbar.
  bool OnHScroll(HWND dlg, WPARAM wParam, LPARAM lParam, int32_t& offset);
  // The font dialog over the style: a default font when none is set.
  bool ChooseFont(HWND dlg, _PAGENUMSTYLE& style, int pageHeight);
  void PaintPicture(HDC dc) const;

 private:
  RECT picture_ = {};
};

// Trackbar helpers.
void SetTrackbar(HWND dlg, int id, int low, int high, int position);
int TrackbarPosition(HWND dlg, int id);
// A one-step trackbar's WM_HSCROLL: a line or page step moves `current` by
// one, a thumb sets it; kept in low..high, put back on the trackbar and shown
// in the static `valueId`. Returns the new value.
int StepTrackbar(HWND dlg, int id, int valueId, WPARAM wParam, int current, int low, int high);

// Copies `from` over `to` through a file beside the target, so that a failed
// copy leaves the target as it was.
bool ReplaceFileWith(const std::wstring& from, const std::wstring& to);

// A file of the book as it was when a dialog opened, for the dialog's Cancel:
// whether it was there and a temporary copy of its bytes.
class FileUndo {
 public:
  FileUndo() = default;
  FileUndo(const FileUndo&) = delete;
  FileUndo& operator=(const FileUndo&) = delete;
  // Deletes the copy, unless a failed Restore left it for the user.
  ~FileUndo();

  // Remembers `file`; when it exists, copies it to a temporary file.
  void Take(const std::wstring& file);
  // The file was there but no copy could be made: Cancel cannot undo a change.
  bool Unprotected() const { return existed_ && backup_.empty(); }
  // Puts the file back byte for byte, or removes it when it was not there.
  // False when the copy could not be put back: the copy then stays where
  // KeptCopy() says and the caller tells the user.
  bool Restore();
  const std::wstring& File() const { return file_; }
  const std::wstring& KeptCopy() const { return backup_; }

 private:
  std::wstring file_, backup_;
  bool taken_ = false, existed_ = false, keep_ = false;
};

// Asks before a change that Cancel could not undo (message pair ja/en);
// true to go on.
bool ConfirmUnprotectedChange(HWND owner, UINT japaneseId, UINT englishId);
// Tells which file could not be put back and where its copy is kept.
void TellRestoreFailed(HWND owner, const FileUndo& undo);

// The book window after a change: media closed, optionally refitted to its
// parent, the rendered spread dropped, redrawn.
void RefreshBook(CBookWnd& book, bool refit);

}  // namespace bookshape
