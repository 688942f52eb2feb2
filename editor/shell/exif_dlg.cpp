// The photo information dialog.
#include "editor/shell/exif_dlg.h"

#include <cwchar>

#include "foundation/messages.h"
#include "framework/clipboard.h"
#include "resources/editor_ids.h"

namespace {

// A zero-based position in the icon strip, which is cut into 16-pixel images: 3 is the image at
// pixels 48 to 63.
constexpr int kHeaderIcon = 3;

// The reader's texts are fixed arrays; a missing terminator must not run on.
std::wstring Field(const wchar_t (&text)[256]) { return std::wstring(text, wcsnlen(text, 256)); }

// Returns the index the list gave the new line, or -1 when the insertion failed.
int AddItem(HWND list, int row, const ExifLine& line) {
  LVITEMW item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = row;
  item.iImage = line.icon;
  // LVITEMW also serves for reading text back, hence the non-const pointer; an insertion only
  // reads it.
  item.pszText = const_cast<wchar_t*>(line.label.c_str());
  const int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // The second column can be filled only once the item exists, and at the index the list returned.
  if (at >= 0 && !line.header) {
    LVITEMW sub = {};
    sub.iSubItem = 1;
    sub.pszText = const_cast<wchar_t*>(line.value.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, at, reinterpret_cast<LPARAM>(&sub));
  }
  return at;
}

}  // namespace

std::vector<ExifLine> ExifDialogLines(const std::vector<_EXIFINFO*>& rows, bool japanese) {
  std::vector<ExifLine> lines;
  lines.push_back({kHeaderIcon, japanese ? L"<<画像の情報>>" : L"<<Image Info>>", L"", true});
  size_t i = 0;
  // The first kind above 2 ends this section for good: kinds 1, 2, 4, 1 give two rows here and two
  // under the thumbnail header, the last one included.
  for (; i < rows.size() && rows[i]->kind <= 2; ++i)
    lines.push_back({rows[i]->kind, Field(rows[i]->label), Field(rows[i]->value), false});
  // With no rows left the second header is left out, so an empty input gives just the first
  // header.
  if (i < rows.size()) {
    lines.push_back({kHeaderIcon, japanese ? L"<<縮小画像の情報>>" : L"<<Thumbnail Info>>", L"", true});
    for (; i < rows.size(); ++i)
      lines.push_back({rows[i]->kind, Field(rows[i]->label), Field(rows[i]->value), false});
  }
  return lines;
}

std::wstring ExifCopyText(const std::vector<ExifLine>& lines) {
  std::wstring text;
  for (const ExifLine& line : lines) text += line.header ? line.label + L"\n" : line.label + L"\t" + line.value + L"\n";
  return text;
}

// m_lines must stay declared before m_strText, since members are initialised in declaration order
// and the copy text is built from the lines. The row pointers are not kept afterwards.
CExifDlg::CExifDlg(const std::vector<_EXIFINFO*>& rows)
    : CDialog(DialogTemplate(IDD_EXIF)), m_lines(ExifDialogLines(rows, IsJapaneseSystem())),
      m_strText(ExifCopyText(m_lines)) {}

// Destroy() runs while this class's OnMessage override is still in force; in the base destructor
// it no longer would be.
CExifDlg::~CExifDlg() {
  Destroy();
  FreeResources();
}

bool CExifDlg::OnInitDialog() {
  const bool japanese = IsJapaneseSystem();
  SetWindowTextW(hwnd(), japanese ? L"画像の情報" : L"Image info");
  SetItemText(IDC_EXIF_COPY, japanese ? L"クリップボードにコピー" : L"Copy to the Clipboard");
  SetItemText(IDOK, japanese ? L"閉じる" : L"Close");

  HBITMAP strip = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_EXIF_ICONS), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (strip) {
    BITMAP info = {};
    GetObjectW(strip, sizeof(info), &info);
    // The image count follows from the bitmap's width: 64 pixels give 4 images. White becomes
    // transparent, and the list keeps its own copy, so the strip can be deleted.
    m_imageList = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, info.bmWidth / 16, 1);
    if (m_imageList) ImageList_AddMasked(m_imageList, strip, RGB(255, 255, 255));
    DeleteObject(strip);
  }

  HWND list = Item(IDC_EXIF_LIST);
  m_font = CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       japanese ? L"ＭＳ ゴシック" : L"Arial");
  if (m_font) SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
  // The list shares the image list (LVS_SHAREIMAGELISTS): the dialog frees it.
  if (m_imageList) SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_imageList));
  const wchar_t* const captions[] = {japanese ? L"項目" : L"Item", japanese ? L"値" : L"Value"};
  for (int column = 0; column < 2; ++column) {
    LVCOLUMNW col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = const_cast<wchar_t*>(captions[column]);
    col.cx = 100;
    col.iSubItem = column;
    SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&col));
  }
  // Moves on only after a successful insertion, so a failed line leaves no gap.
  int row = 0;
  for (const ExifLine& line : m_lines)
    if (AddItem(list, row, line) >= 0) ++row;
  // Done after the rows are in, because the widths are measured from the texts; this replaces the
  // initial 100.
  for (int column = 0; column < 2; ++column) SendMessageW(list, LVM_SETCOLUMNWIDTH, column, LVSCW_AUTOSIZE_USEHEADER);
  CenterOnOwner();
  return true;
}

bool CExifDlg::OnCommand(UINT id, UINT code, HWND control) {
  if (id == IDC_EXIF_COPY) {
    CopyToClipboard();
    return true;
  }
  return CDialog::OnCommand(id, code, control);
}

bool CExifDlg::OnMessage(Msg& m) {
  if (m.id == WM_DESTROY) FreeResources();
  return CDialog::OnMessage(m);
}

// Clearing the handles makes a second call harmless: both WM_DESTROY and the destructor come here.
void CExifDlg::FreeResources() {
  if (m_font) DeleteObject(m_font);
  if (m_imageList) ImageList_Destroy(m_imageList);
  m_font = nullptr;
  m_imageList = nullptr;
}

void CExifDlg::CopyToClipboard() {
  CClipboard clipboard(hwnd());
  // Another program may hold the clipboard; then nothing is copied and its content stays.
  if (!clipboard.IsOpen()) return;
  clipboard.Empty();
  // The size is in bytes and includes the terminator this format requires: 10 characters make 22
  // bytes.
  clipboard.Put(CF_UNICODETEXT, m_strText.c_str(), (m_strText.size() + 1) * sizeof(wchar_t));
}
