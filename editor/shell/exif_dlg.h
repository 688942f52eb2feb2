// The shooting information of one photo: its EXIF rows in a two-column list
// that can be copied to the clipboard as text.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "foundation/exif_info.h"
#include "framework/dialog.h"

// One line of the list: a section header (label only) or a row.
struct ExifLine {
  int icon;
  std::wstring label, value;
  bool header;
};

// The main image's rows (kinds 1 and 2, up to the first other kind) under
// their header, then the remaining rows under the thumbnail header.
std::vector<ExifLine> ExifDialogLines(const std::vector<_EXIFINFO*>& rows, bool japanese);
// Headers as "header\n", rows as "label\tvalue\n".
std::wstring ExifCopyText(const std::vector<ExifLine>& lines);

class CExifDlg : public CDialog {
 public:
  explicit CExifDlg(const std::vector<_EXIFINFO*>& rows);
  ~CExifDlg() override;

 protected:
  bool OnInitDialog() override;
  bool OnCommand(UINT id, UINT code, HWND control) override;
  bool OnMessage(Msg& m) override;

 private:
  void CopyToClipboard();
  void FreeResources();

  HIMAGELIST m_imageList = nullptr;
  HFONT m_font = nullptr;  // the list's own
  std::vector<ExifLine> m_lines;
  std::wstring m_strText;
};
