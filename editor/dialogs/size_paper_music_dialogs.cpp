// The spread size, paper and music settings of the book.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>
#include <vfwmsgs.h>

#include <algorithm>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/page_render.h"
#include "editor/dialogs/book_shape_common.h"
#include "editor/dialogs/book_shape_dialogs.h"
#include "editor/dialogs/portable/book_shape.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/user_files.h"
#include "framework/dialog.h"
#include "resources/book_shape_ids.h"

using namespace bookshape;

namespace {

// The page size; the book follows every change at once, Cancel puts the
// whole profile back.
class CSpreadPageSizeSettingsDlg : public CDialog {
 public:
  // The whole profile is copied before any control can change it, because the dialog edits the
  // book directly and Cancel needs the starting state.
  explicit CSpreadPageSizeSettingsDlg(CBookWnd& book)
      : CDialog(DialogTemplate(IDD_SPREAD_SIZE_JA, IDD_SPREAD_SIZE_EN)),
        book_(book),
        saved_(std::make_unique<_BOOKPROFILE>(book.m_profile)) {}

 protected:
  bool OnInitDialog() override {
    // The profile holds the width of one page while the dialog shows the spread's, so it is
    // doubled on the way in and halved on the way out: a page 400 wide is shown as 800.
    SetTrackbar(hwnd(), IDC_SIZE_WIDTH_BAR, kMinSpreadSide, kMaxSpreadSide, 2 * book_.m_profile.PageWidth());
    SetTrackbar(hwnd(), IDC_SIZE_HEIGHT_BAR, kMinSpreadSide, kMaxSpreadSide, book_.m_profile.PageHeight());
    SetNumber(IDC_SIZE_WIDTH, 2 * book_.m_profile.PageWidth());
    SetNumber(IDC_SIZE_HEIGHT, book_.m_profile.PageHeight());
    SetItemText(IDC_SIZE_CAPTION,
                NoMnemonics(FormatText(LoadStringPair(IDS_SIZE_CAPTION_JA, IDS_SIZE_CAPTION_EN).c_str(), 1024, 768)));
    // The placeholder control just marks where the preview goes. Its rectangle is turned from
    // screen into dialog coordinates, the two corners being mapped as two points, and the control
    // is hidden because WM_PAINT draws there itself.
    HWND place = Item(IDC_SIZE_PREVIEW);
    GetWindowRect(place, &previewRect_);
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&previewRect_), 2);
    ShowWindow(place, SW_HIDE);
    return true;
  }

  bool OnCommand(UINT id, UINT code, HWND) override {
    // A typed size is taken when its field loses the focus, not on each keystroke, so that a
    // half-typed number is not clamped under the user's hands.
    if (code != EN_KILLFOCUS) return false;
    if (id == IDC_SIZE_WIDTH) ApplyEdit(true);
    else if (id == IDC_SIZE_HEIGHT) ApplyEdit(false);
    else return false;
    return true;
  }

  bool OnMessage(Msg& m) override {
    if (m.id == WM_HSCROLL) return OnHScroll(LOWORD(m.wParam), short(HIWORD(m.wParam)), reinterpret_cast<HWND>(m.lParam));
    if (m.id != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    PaintPreview(dc);
    EndPaint(hwnd(), &ps);
    return true;
  }

  void OnOK() override {
    // Enter can press OK while the focus is still in an edit field, so no EN_KILLFOCUS has come
    // yet; both fields are applied here to catch the last number.
    ApplyEdit(true);
    ApplyEdit(false);
    EndDialog(IDOK);
  }

  void OnCancel() override {
    // This resets the data alone. The redraw comes from RunSpreadSizeSettings, which refreshes the
    // book after either outcome.
    book_.m_profile = *saved_;
    EndDialog(IDCANCEL);
  }

 private:
  // The typed width (of the spread) or height, clamped and made even; text
  // that is no number puts the current value back.
  void ApplyEdit(bool width) {
    const int id = width ? IDC_SIZE_WIDTH : IDC_SIZE_HEIGHT;
    _BOOKPROFILE& p = book_.m_profile;
    const int current = width ? 2 * p.PageWidth() : p.PageHeight();
    const std::optional<int> typed = Number(id);
    if (!typed) {
      SetNumber(id, current);
      return;
    }
    // A negative number is raised to 0 before the cast; -5 taken as unsigned would wrap to a huge
    // value and count as too large instead of too small.
    const int v = ClampSpreadSide(uint64_t(std::max(*typed, 0)));
    if (v != *typed) SetNumber(id, v);
    // The corrected number is written to the field before this test, so a typed value that clamps
    // to the present size still gets its text fixed, without a needless redraw of the book.
    if (v == current) return;
    if (width)
      p.SetPageSize(uint16_t(v / 2), p.PageHeight());
    else
      p.SetPageSize(p.PageWidth(), uint16_t(v));
    SendDlgItemMessageW(hwnd(), width ? IDC_SIZE_WIDTH_BAR : IDC_SIZE_HEIGHT_BAR, TBM_SETPOS, TRUE, v);
    BookChanged();
  }

  bool OnHScroll(int code, int thumb, HWND bar) {
    // Both track bars send WM_HSCROLL to the dialog, so the sender's handle tells width from
    // height; any other bar is left to default handling.
    const bool width = bar == Item(IDC_SIZE_WIDTH_BAR);
    if (!width && bar != Item(IDC_SIZE_HEIGHT_BAR)) return false;
    _BOOKPROFILE& p = book_.m_profile;
    // While the thumb moves, the profile and the number follow at once, but rendering the preview
    // and refreshing the book are slow and wait for the end of the movement.
    if (code == TB_ENDTRACK) {
      BookChanged();
      return true;
    }
    const int current = width ? 2 * p.PageWidth() : p.PageHeight();
    // For TB_TOP and TB_BOTTOM the position is read from the bar itself. For the other codes the
    // step starts from the size in the profile.
    const int position = code == TB_TOP || code == TB_BOTTOM ? TrackbarPosition(hwnd(), width ? IDC_SIZE_WIDTH_BAR
                                                                                               : IDC_SIZE_HEIGHT_BAR)
                                                              : current;
    const int v = SpreadTrackbarStep(code, position, thumb);
    // The bar is set to the computed value even when the size is unchanged, so that its thumb
    // cannot stay at a place that differs from the profile.
    SendMessageW(bar, TBM_SETPOS, TRUE, v);
    if (v == current) return true;
    if (width) {
      p.SetPageSize(uint16_t(v / 2), p.PageHeight());
      SetNumber(IDC_SIZE_WIDTH, v);
    } else {
      p.SetPageSize(p.PageWidth(), uint16_t(v));
      p.SetSpineWidth(uint16_t(book_.GetSpineWidth(p)));
      SetNumber(IDC_SIZE_HEIGHT, v);
    }
    return true;
  }

  void BookChanged() {
    // The kept picture shows the old size, so it is dropped before the repaint is requested;
    // PaintPreview renders a new one when it finds none.
    preview_.reset();
    InvalidateRect(hwnd(), &previewRect_, FALSE);
    RefreshBook(book_, true);
  }

  void PaintPreview(HDC dc) {
    const int w = previewRect_.right - previewRect_.left, h = previewRect_.bottom - previewRect_.top;
    // Rendering a page is costly, so the scaled picture is kept and reused for later paints until
    // BookChanged drops it. A book with no spreads leaves a plain background.
    if (!preview_ && book_.GetSpreadCount() > 0) {
      _RENDERINFO info;
      info.profile = &book_.m_profile;
      // The front cover stands for the book if there is one, else the back cover, which is the
      // last spread (index 11 of 12), else the spread now open.
      info.index = book_.m_bFrontCover ? 0 : book_.m_bBackCover ? book_.GetSpreadCount() - 1 : book_.GetCurrentSpread();
      preview_.reset(RenderPageImage(&info, &book_));
      if (preview_) {
        SIZE size = {preview_->GetWidth(), preview_->GetHeight()};
        ScaleToFit(&size, w, h, true);
        // A picture that could not be scaled is dropped rather than drawn at full size; the next
        // paint tries again.
        if (!preview_->Resample(size, 0)) preview_.reset();
      }
    }
    HDC mem;
    HBITMAP bitmap;
    // Background and picture are put together in memory and copied in one step, which avoids
    // flicker. The picture is centred: 300 pixels in a width of 400 leave 50 on each side.
    if (w <= 0 || h <= 0 || !CreateMemDC(mem, dc, bitmap, w, h, GetSysColor(COLOR_BTNFACE))) return;
    if (preview_) preview_->BitBlt(mem, (w - preview_->GetWidth()) / 2, (h - preview_->GetHeight()) / 2);
    BitBlt(dc, previewRect_.left, previewRect_.top, w, h, mem, 0, 0, SRCCOPY);
    DeleteMemDC(mem, bitmap);
  }

  CBookWnd& book_;
  std::unique_ptr<_BOOKPROFILE> saved_;
  RECT previewRect_ = {};
  std::unique_ptr<CImg> preview_;
};

// Paper type and pattern; the caller stores the choice.
class CPaperDlg : public CDialog {
 public:
  // The caller's value is one number holding type and pattern. PaperStart settles what the dialog
  // opens with, and the untouched original is kept because PaperResult needs it on OK.
  CPaperDlg(int32_t* value) : CDialog(DialogTemplate(IDD_PAPER_JA, IDD_PAPER_EN)), value_(value), original_(*value) {
    const Pair p = UnpackChoice(*value);
    const Pair start = PaperStart(p.high, p.low);
    type_ = start.high;
    pattern_ = start.low;
  }

 protected:
  bool OnInitDialog() override {
    const bool ja = IsJapaneseSystem();
    // The names are added in the order of the paper types, since the index of the chosen row is
    // used directly as the type.
    for (int t = 0; t < kPaperTypes; ++t)
      SendDlgItemMessageW(hwnd(), IDC_PAPER_TYPE, CB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(ja ? GetPaperKind(t).nameJa : GetPaperKind(t).nameEn));
    SendDlgItemMessageW(hwnd(), IDC_PAPER_TYPE, CB_SETCURSEL, type_, 0);
    FillList();
    return true;
  }

  bool OnCommand(UINT id, UINT code, HWND) override {
    if (id == IDC_PAPER_TYPE && code == CBN_SELCHANGE) {
      const LRESULT sel = SendDlgItemMessageW(hwnd(), IDC_PAPER_TYPE, CB_GETCURSEL, 0, 0);
      // With no row chosen the combo box answers a negative number, and the type stays as it was.
      if (sel >= 0 && sel < kPaperTypes) type_ = int(sel);
      FillList();
      return true;
    }
    if (id == IDC_PAPER_LIST && code == LBN_SELCHANGE) {
      const LRESULT sel = SendDlgItemMessageW(hwnd(), IDC_PAPER_LIST, LB_GETCURSEL, 0, 0);
      if (sel != LB_ERR) pattern_ = int(sel);
      return true;
    }
    return false;
  }

  bool OnMessage(Msg& m) override {
    // The list draws its own rows, so it asks for their height here; each row gets 88 pixels,
    // whatever the paper type.
    if (m.id == WM_MEASUREITEM) {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.lParam);
      if (item->CtlID != IDC_PAPER_LIST) return false;
      item->itemHeight = 88;
      m.result = TRUE;
      return true;
    }
    if (m.id == WM_DRAWITEM) {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.lParam);
      if (item->CtlID != IDC_PAPER_LIST) return false;
      DrawPattern(*item);
      m.result = TRUE;
      return true;
    }
    return false;
  }

  void OnOK() override {
    *value_ = PaperResult(type_, pattern_, original_);
    EndDialog(IDOK);
  }

 private:
  void FillList() {
    HWND list = Item(IDC_PAPER_LIST);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The row texts are plain indexes that DrawPattern replaces with pictures. If the new type has
    // too few cells, say 3 while pattern_ is 5, no row is selected; pattern_ itself stays 5 until
    // a row is clicked, so going back to a larger type selects it again.
    const int cells = std::min(GetPaperKind(type_).cells, kPaperPatterns);
    for (int i = 0; i < cells; ++i)
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(i).c_str()));
    SendMessageW(list, LB_SETCURSEL, pattern_ < cells ? pattern_ : -1, 0);
  }

  void DrawPattern(const DRAWITEMSTRUCT& item) {
    const PaperKind& kind = GetPaperKind(type_);
    // An empty list can ask for item -1, for instance to draw its focus; the cast to int turns
    // that into a negative number that is caught here.
    if (int(item.itemID) < 0 || int(item.itemID) >= kind.cells) return;
    // All patterns of a type lie side by side in one bitmap, so cell 2 of a strip with cells 80
    // wide starts at x = 160. The strip is loaded for each row drawn and freed below, after the
    // callback has selected it out of its DC, as a selected bitmap cannot be deleted.
    HBITMAP strip = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kind.bitmapId));
    DrawPictureItem(item, {kind.cellWidth, kind.cellHeight}, false, [&](HDC dc, const RECT& r) {
      if (!strip) return;
      HDC src = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(src, strip);
      BitBlt(dc, r.left, r.top, kind.cellWidth, kind.cellHeight, src, int(item.itemID) * kind.cellWidth, 0, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
    });
    if (strip) DeleteObject(strip);
  }

  int32_t* value_;
  const int32_t original_;
  int type_ = 0, pattern_ = 0;
};

// The holder is a function-local static, created at its first use. While it is empty,
// NoSoundOutput asks the system.
std::function<bool()>& SoundOutputProbe() {
  static std::function<bool()> probe;
  return probe;
}

// Whether a failed start says this machine cannot play sound at all, rather
// than that the file is no sound.
bool NoSoundOutput(HRESULT result) {
  // The probe answers whether sound can be played, the opposite of what this function returns,
  // hence the negation.
  if (SoundOutputProbe()) return !SoundOutputProbe()();
  return result == VFW_E_NO_AUDIO_HARDWARE || waveOutGetNumDevs() == 0;
}

// The first bytes of a file, for a look at its header.
std::vector<uint8_t> FileHead(const std::wstring& path, size_t count) {
  // The buffer is cut to the bytes really read, so a 10-byte file gives 10 bytes whatever the
  // count. A file that cannot be opened or read gives an empty vector, which callers must expect.
  std::vector<uint8_t> head(count);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  DWORD read = 0;
  if (!ReadFile(file, head.data(), DWORD(count), &read, nullptr)) read = 0;
  CloseHandle(file);
  head.resize(read);
  return head;
}

// The book's music. Only the book's own "bgm" file is written or deleted; a
// music file the book refers to elsewhere is the user's and stays.
class CBgmDlg : public CDialog {
 public:
  explicit CBgmDlg(CBookWnd& book)
      : CDialog(DialogTemplate(IDD_BGM_JA, IDD_BGM_EN)), book_(book), originalRef_(book.m_strBgmPath) {
    own_ = JoinPath(book.GetFilesFolder(), L"bgm");
    // The undo copy is taken before any button can replace or delete the file, so Cancel can
    // return to the state at opening.
    undo_.Take(own_);
  }

 protected:
  bool OnInitDialog() override {
    UpdateButtons();
    return true;
  }

  bool OnCommand(UINT id, UINT code, HWND) override {
    if (code != BN_CLICKED) return false;
    switch (id) {
      case IDC_BGM_SELECT: OnSelect(); return true;
      case IDC_BGM_DELETE:
        // The question is asked only when the book has its own file to lose. Refusing it leaves
        // the file, the reference and any playing music as they are.
        if (PathExists(own_) == kPathFile && !MayChange()) return true;
        // Playing stops first, so that the file is not deleted from under the player. The
        // reference is cleared in either case, so music kept elsewhere is just no longer referred
        // to.
        book_.StopBgm();
        if (PathExists(own_) == kPathFile) DeleteFileForce(own_);
        book_.m_strBgmPath.clear();
        UpdateButtons();
        return true;
      case IDC_BGM_PLAY:
        book_.StopBgm();
        book_.PlayBgm();
        return true;
      case IDC_BGM_STOP: book_.StopBgm(); return true;
    }
    return false;
  }

  void OnOK() override {
    book_.StopBgm();
    EndDialog(IDOK);
  }

  void OnCancel() override {
    // The music must be silent before its file is put back. Reference and file are restored
    // separately because the buttons may have changed either; a failed restore is reported, and
    // the dialog closes all the same.
    book_.StopBgm();
    book_.m_strBgmPath = originalRef_;
    if (!undo_.Restore()) TellRestoreFailed(hwnd(), undo_);
    EndDialog(IDCANCEL);
  }

 private:
  void UpdateButtons() {
    std::wstring path;
    // The buttons follow whatever file the book would play now, its own or one it refers to, so
    // this is called after each change.
    book_.GetBgmPath(path);
    const bool exists = PathExists(path) == kPathFile;
    for (int id : {IDC_BGM_DELETE, IDC_BGM_PLAY, IDC_BGM_STOP}) EnableWindow(Item(id), exists);
  }

  // The book's own music that could not be copied is replaced or deleted
  // only when the user agrees that Cancel cannot bring it back.
  bool MayChange() {
    return !undo_.Unprotected() || ConfirmUnprotectedChange(hwnd(), IDS_NO_BACKUP_BGM_JA, IDS_NO_BACKUP_BGM_EN);
  }

  // The chosen file is tried from a copy beside the music before it takes
  // the music's place: a file that is no sound is refused without touching
  // the music the book had, whichever button ends the dialog.
  void OnSelect() {
    book_.StopBgm();
    std::wstring chosen;
    const std::wstring filter = IsJapaneseSystem() ? L"すべてのファイル(*.*)|*.*||" : L"All Files(*.*)|*.*||";
    if (!PickFile(hwnd(), false, filter, nullptr, chosen)) return;
    CreateFolderPath(book_.GetFilesFolder());
    // The trial is a file made here, so every failure below may delete it.
    std::wstring trial;
    // The trial is made in the folder of the final file, so taking its place later is a rename
    // within one folder and not a second copy.
    if (!MakeNewFileBeside(own_, trial) || !CopyUserFile(chosen, trial, false)) {
      if (!trial.empty()) DeleteFileForce(trial);  // a copy that failed half-way leaves a part
      ShowMessageBox(hwnd(), LoadStringPair(IDS_BGM_WRITE_FAILED_JA, IDS_BGM_WRITE_FAILED_EN), MB_ICONWARNING);
      UpdateButtons();
      return;
    }
    // A read-only mark carried over from the chosen file would get in the way of deleting or
    // replacing the copy later.
    SetFileAttributesW(trial.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The player takes its path from the book, so the trial's path is lent to it for one start.
    // The result is read before StopBgm, and the old reference returns whether or not the start
    // succeeded.
    const std::wstring reference = book_.m_strBgmPath;
    book_.m_strBgmPath = trial;
    const bool plays = book_.PlayBgm() != 0;
    const HRESULT result = book_.BgmResult();
    book_.StopBgm();
    book_.m_strBgmPath = reference;
    // Nothing plays here, but a header that says sound keeps the file.
    const bool silentHere = !plays && NoSoundOutput(result) && HasSoundFileHeader(FileHead(trial, kSoundHeaderBytes));
    // Three cases: a file that plays goes on, one that fails on a machine without sound output
    // goes on if its header is that of a sound, and any other is deleted and refused.
    if (!plays && !silentHere) {
      DeleteFileForce(trial);
      ShowMessageBox(hwnd(), LoadStringPair(IDS_BGM_NOT_SOUND_JA, IDS_BGM_NOT_SOUND_EN), MB_ICONINFORMATION);
      UpdateButtons();
      return;
    }
    // Consent is asked for after the trial has passed, so the user is not troubled about a file
    // that would be refused anyway.
    if (PathExists(own_) == kPathFile && !MayChange()) {
      DeleteFileForce(trial);
      UpdateButtons();
      return;
    }
    // Until this move the book's old music is untouched. The write-through flag makes the move
    // return only once it has reached the disk.
    if (!MoveUserFile(trial, own_, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      DeleteFileForce(trial);
      ShowMessageBox(hwnd(), LoadStringPair(IDS_BGM_WRITE_FAILED_JA, IDS_BGM_WRITE_FAILED_EN), MB_ICONWARNING);
      UpdateButtons();
      return;
    }
    book_.m_strBgmPath.clear();  // the book's own copy is its music now
    if (silentHere)
      ShowMessageBox(hwnd(), LoadStringPair(IDS_BGM_NO_OUTPUT_JA, IDS_BGM_NO_OUTPUT_EN), MB_ICONINFORMATION);
    UpdateButtons();
  }

  CBookWnd& book_;
  const std::wstring originalRef_;
  std::wstring own_;
  FileUndo undo_;
};

}  // namespace

bool RunSpreadSizeSettings(HWND parent, CBookWnd& book) {
  // The controls on the page are removed before the dialog opens, because the page under them
  // changes size while it is up.
  if (book.PageWnd()) book.PageWnd()->DestroyControls();
  CSpreadPageSizeSettingsDlg dlg(book);
  const bool ok = dlg.DoModal(parent) == IDOK;
  if (ok) book.SaveProtoSettings();
  // The refresh is needed after Cancel too, as the book was shown at the trial sizes and the
  // profile has just been put back.
  RefreshBook(book, true);
  return ok;
}

bool RunPaperSettings(HWND parent, CBookWnd& book) {
  int32_t value = PackChoice(book.m_profile.PaperType(), book.m_profile.PaperCell());
  CPaperDlg dlg(&value);
  if (dlg.DoModal(parent) != IDOK) return false;
  // A choice that cannot be stored leaves the book's paper alone, and OK still counts. The test
  // also comes before the cast to 16 bits, which would silently cut a larger value.
  if (IsStorablePaper(value)) {
    const Pair p = UnpackChoice(value);
    book.m_profile.SetPaperType(uint16_t(p.high));
    book.m_profile.SetPaperCell(uint16_t(p.low));
    RefreshBook(book, false);
  }
  book.SaveProtoSettings();
  return true;
}

// An empty function brings the system's own check back.
void SetSoundOutputProbe(std::function<bool()> probe) { SoundOutputProbe() = std::move(probe); }

bool RunMusicSettings(HWND parent, CBookWnd& book) {
  CBgmDlg dlg(book);
  // Nothing is left to do on return: the buttons change the book and its file at once, and the
  // dialog undoes that itself on Cancel.
  return dlg.DoModal(parent) == IDOK;
}
