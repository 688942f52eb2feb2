// The main view's summary line: the photos, the book folder's size and the
// free space of its drive.
#include "editor/shell/child_view.h"

#include <cwctype>

#include "editor/shell/child_view_style.h"
#include "editor/shell/pagewright_app.h"
#include "editor/viewers/book_wnd.h"
#include "framework/system.h"
#include "resources/editor_ids.h"

namespace {

bool HasDriveLetter(const std::wstring& path) {
  return path.size() >= 2 && path[1] == L':' && iswalpha(path[0]);
}

}  // namespace

std::wstring CChildView::SummaryText() const {
  CBookWnd* book = TheBookWnd();
  if (!book) return L"";
  const std::wstring folder = BookFolder();
  ULARGE_INTEGER freeBytes = {};
  bool drive = HasDriveLetter(folder), ok = false;
  if (drive) ok = GetDiskFreeSpaceExW(folder.substr(0, 2).c_str(), nullptr, nullptr, &freeBytes) != 0;
  return FormatSummaryText(m_nEdition, IsJapaneseSystem(), book->m_profile.ImageCount(), book->GetFolderSize(), drive,
                           ok, freeBytes.QuadPart);
}

void CChildView::DrawSummary(const DRAWITEMSTRUCT& item) {
  HBRUSH brush = CreateSolidBrush(viewstyle::kViewColour);
  FillRect(item.hDC, &item.rcItem, brush);
  DeleteObject(brush);
  std::wstring text = SummaryText();
  HGDIOBJ old = SelectObject(item.hDC, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, IsWindowEnabled(item.hwndItem) ? viewstyle::kHeaderText : viewstyle::kDisabledText);
  TextOutW(item.hDC, item.rcItem.left, item.rcItem.top, text.c_str(), int(text.size()));
  SelectObject(item.hDC, old);
}

// Called after every change of the photos: their size is measured again
// when the summary is drawn next.
void CChildView::RepaintSummary() {
  if (CBookWnd* book = TheBookWnd()) book->m_nFolderSize = 0;
  if (HWND summary = Item(IDC_SUMMARY)) InvalidateRect(summary, nullptr, TRUE);
}
