// The cover settings: images dropped on three wells (front cover, spine, back
// cover), title and author with their fonts and colours, the cover colour
// and the text style. The book changes at once; Cancel puts everything back.
#include <windows.h>
#include <shellapi.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "bookmodel/book.h"
#include "bookmodel/page_render.h"
#include "editor/dialogs/book_shape_common.h"
#include "editor/dialogs/book_shape_dialogs.h"
#include "editor/dialogs/portable/book_shape.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "framework/dialog.h"
#include "resources/book_shape_ids.h"

using namespace bookshape;

namespace {

constexpr UINT WM_COVER_DROP = WM_USER + 900;  // wParam: the dropped path, lParam: the well

// A well that takes a dropped image file and shows its owner's preview.
class CCoverWnd : public CWindow {
 public:
  // Points at the dialog's slot, not at an image: the dialog can replace or clear the preview and
  // need only invalidate the well, which looks into the slot at each paint.
  void SetImageSlot(std::unique_ptr<CImg>* slot) { slot_ = slot; }

 protected:
  WindowClassSpec WindowClass() const override {
    WindowClassSpec spec;
    spec.name = L"BwCoverWell";
    spec.background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return spec;
  }
  bool OnMessage(Msg& m) override {
    switch (m.id) {
      // Returning false lets the normal handling of WM_CREATE go on.
      case WM_CREATE: DragAcceptFiles(hwnd(), TRUE); return false;
      case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(m.wParam);
        wchar_t path[520] = {};
        // Index 0 takes the first file only; others dropped with it are ignored. The path must be
        // copied out before DragFinish frees the drop.
        const UINT n = DragQueryFileW(drop, 0, path, 520);
        DragFinish(drop);
        // Sent, not posted: the path lies on this stack frame, so the dialog has to be done with
        // it before the call returns.
        if (n > 0 && n < 520) SendMessageW(GetParent(hwnd()), WM_COVER_DROP, reinterpret_cast<WPARAM>(path),
                                           reinterpret_cast<LPARAM>(hwnd()));
        return true;
      }
      // Claims the erasing as done without drawing; Paint covers the whole client area itself,
      // which avoids flicker.
      case WM_ERASEBKGND: m.result = 1; return true;
      case WM_PAINT: Paint(); return true;
    }
    return false;
  }

 private:
  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    RECT client;
    GetClientRect(hwnd(), &client);
    if (!IsWindowEnabled(hwnd())) {
      SetDCBrushColor(dc, RGB(229, 233, 238));
      FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    } else {
      HDC mem;
      HBITMAP bitmap;
      // The client rectangle starts at 0,0, so right and bottom are its width and height. An image
      // 150 wide in a well 200 wide starts at 25; without an image the well is plain button
      // colour.
      if (CreateMemDC(mem, dc, bitmap, client.right, client.bottom, GetSysColor(COLOR_BTNFACE))) {
        const CImg* image = slot_ ? slot_->get() : nullptr;
        if (image)
          image->BitBlt(mem, (client.right - image->GetWidth()) / 2, (client.bottom - image->GetHeight()) / 2);
        BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
        DeleteMemDC(mem, bitmap);
      }
    }
    EndPaint(hwnd(), &ps);
  }

  std::unique_ptr<CImg>* slot_ = nullptr;
};

// kCovers is the count, and the other values index the wells, previews and undo entries alike, so
// kWellIds has to keep this order.
enum Cover { kFront, kSpine, kBack, kCovers };
constexpr int kWellIds[kCovers] = {IDC_COVER_FRONT, IDC_COVER_SPINE, IDC_COVER_BACK};

// What a cover was when the dialog opened: for a book with its own folder
// the file (its bytes kept in a temporary copy), else the path the book held.
struct CoverUndo {
  // Kept for both kinds of book, and put back for both.
  std::wstring heldPath;
  FileUndo file;
};

class CCoverSettingsDlg : public CDialog {
 public:
  explicit CCoverSettingsDlg(CBookWnd& book)
      : CDialog(DialogTemplate(IDD_COVER_SETTINGS_JA, IDD_COVER_SETTINGS_EN)),
        book_(book),
        saved_(std::make_unique<_BOOKPROFILE>(book.m_profile)) {
    // Taken before any window exists, so that Cancel always knows what to put back.
    for (int c = 0; c < kCovers; ++c) {
      undo_[c].heldPath = HeldPath(Cover(c));
      // Without an own folder nothing is taken, and restoring the untouched FileUndo later simply
      // succeeds.
      if (book_.m_bOwnFolder) undo_[c].file.Take(CoverFile(Cover(c)));
    }
  }

 protected:
  bool OnInitDialog() override {
    const _BOOKPROFILE& p = book_.m_profile;
    SendDlgItemMessageW(hwnd(), IDC_COVER_TITLE, EM_LIMITTEXT, kCoverTextMax, 0);
    SendDlgItemMessageW(hwnd(), IDC_COVER_AUTHOR, EM_LIMITTEXT, kCoverTextMax, 0);
    // Setting the texts raises EN_CHANGE. The flag keeps OnCommand from writing them back to the
    // profile and from building previews before the wells exist.
    loading_ = true;
    const std::u16string title = p.Title(), author = p.Author();
    SetItemText(IDC_COVER_TITLE, std::wstring(title.begin(), title.end()));
    SetItemText(IDC_COVER_AUTHOR, std::wstring(author.begin(), author.end()));
    loading_ = false;
    SetChecked(IDC_COVER_SHOW_AUTHOR, p.ShowAuthor());
    SetChecked(IDC_COVER_SHOW_TITLE, p.ShowTitle());
    for (int c = 0; c < kCovers; ++c) {
      // The template's control only marks the place: its rectangle goes to the well and it is
      // hidden.
      HWND place = Item(kWellIds[c]);
      RECT r;
      GetWindowRect(place, &r);
      MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
      ShowWindow(place, SW_HIDE);
      // Set before the window is created, so that the first paint already finds the slot.
      wells_[c].SetImageSlot(&previews_[c]);
      wells_[c].Create(hwnd(), L"", WS_CHILD | WS_VISIBLE, 0, r);
    }
    // Comes after all wells are created, since the previews are sized by their client areas.
    RebuildPreviews();
    // The stored byte is read as signed, so 255 reaches CoverRadioOfStyle as -1.
    CheckRadioButton(hwnd(), IDC_COVER_STYLE_FIRST, IDC_COVER_STYLE_LAST,
                     IDC_COVER_STYLE_FIRST + CoverRadioOfStyle(int8_t(p.U8(profile_offset::kTitlePosition))));
    return true;
  }

  bool OnCommand(UINT id, UINT code, HWND) override {
    _BOOKPROFILE& p = book_.m_profile;
    // Each keystroke goes straight into the book's profile and the previews, with no wait for OK.
    if (code == EN_CHANGE && (id == IDC_COVER_TITLE || id == IDC_COVER_AUTHOR)) {
      if (loading_) return true;
      const std::wstring text = ItemText(int(id));
      // wchar_t is 16 bits on Windows, so the text is copied unit for unit in both directions.
      const std::u16string t(text.begin(), text.end());
      if (id == IDC_COVER_TITLE) SetCoverTitle(p, t);
      else SetCoverAuthor(p, t);
      RebuildPreviews();
      return true;
    }
    if (code != BN_CLICKED) return false;
    // The style radios have consecutive ids, so the distance from the first one is the radio's
    // index.
    if (id >= IDC_COVER_STYLE_FIRST && id <= IDC_COVER_STYLE_LAST) {
      p.SetU8(profile_offset::kTitlePosition, uint8_t(CoverStyleOfRadio(int(id) - IDC_COVER_STYLE_FIRST)));
      RebuildPreviews();
      return true;
    }
    switch (id) {
      case IDC_COVER_SHOW_TITLE:
      case IDC_COVER_SHOW_AUTHOR:
        p.SetU8(id == IDC_COVER_SHOW_TITLE ? profile_offset::kShowTitle : profile_offset::kShowAuthor,
                IsChecked(int(id)) ? 1 : 0);
        break;
      case IDC_COVER_TITLE_FONT:
      case IDC_COVER_AUTHOR_FONT: {
        const bool title = id == IDC_COVER_TITLE_FONT;
        LOGFONTW font = title ? book_.GetTitleFont() : book_.GetAuthorFont();
        COLORREF colour = p.U32(title ? profile_offset::kTitleColour : profile_offset::kAuthorColour);
        // A cancelled picker returns at once: nothing has been written, so the previews still
        // hold.
        if (!PickFont(hwnd(), font, colour)) return true;
        p.SetFont(title ? profile_offset::kTitleFont : profile_offset::kAuthorFont, FromLogFont(font));
        p.SetU32(title ? profile_offset::kTitleColour : profile_offset::kAuthorColour, colour);
        break;
      }
      case IDC_COVER_COLOUR: {
        COLORREF colour = RGB(p.CoverRed(), p.CoverGreen(), p.CoverBlue());
        if (!PickColour(hwnd(), colour)) return true;
        SetCoverColour(p, GetRValue(colour), GetGValue(colour), GetBValue(colour));
        break;
      }
      case IDC_COVER_INITIALIZE:
        if (ShowMessageBox(hwnd(), LoadStringPair(IDS_ASK_INIT_COVER_JA, IDS_ASK_INIT_COVER_EN),
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
          return true;
        // Asked for all three covers before the first is cleared, so a No leaves every cover as it
        // was.
        if (!MayChange({kFront, kSpine, kBack})) return true;
        for (int c = 0; c < kCovers; ++c) SetCover(Cover(c), L"");
        break;
      default: return false;
    }
    RebuildPreviews();
    return true;
  }

  bool OnMessage(Msg& m) override {
    if (m.id != WM_COVER_DROP) return false;
    const auto* path = reinterpret_cast<const wchar_t*>(m.wParam);
    // The window handle in lParam tells which well got the file. The previews are rebuilt even
    // when the user declines the change.
    for (int c = 0; c < kCovers; ++c)
      if (reinterpret_cast<HWND>(m.lParam) == wells_[c].hwnd() && MayChange({Cover(c)})) SetCover(Cover(c), path);
    RebuildPreviews();
    return true;
  }

  void OnCancel() override {
    // Each cover is tried even if an earlier one fails, and each failure is told with its own
    // file. The profile then returns as a whole from the copy made in the constructor.
    for (int c = 0; c < kCovers; ++c)
      if (!Restore(Cover(c))) TellRestoreFailed(hwnd(), undo_[c].file);
    book_.m_profile = *saved_;
    EndDialog(IDCANCEL);
  }

 private:
  // Returns a reference so that one mapping serves both reading the path at the start and writing
  // it back in Restore.
  std::wstring& HeldPathRef(Cover c) {
    return c == kFront ? book_.m_strFrontCoverPath : c == kSpine ? book_.m_strSpinePath : book_.m_strBackCoverPath;
  }
  std::wstring HeldPath(Cover c) { return HeldPathRef(c); }
  std::wstring CoverFile(Cover c) const {
    return c == kFront ? book_.GetFrontCoverPath() : c == kSpine ? book_.GetSpinePath() : book_.GetBackCoverPath();
  }
  void SetCover(Cover c, const std::wstring& path) {
    SetCoverPicture(book_, c == kFront ? CoverPicture::kFront : c == kSpine ? CoverPicture::kSpine : CoverPicture::kBack,
                    path, hwnd());
  }

  // A cover that existed but could not be copied is changed only when the
  // user agrees that Cancel cannot bring it back.
  bool MayChange(std::initializer_list<Cover> covers) {
    // The first cover without a copy asks for the whole set, and that one answer decides.
    for (Cover c : covers)
      if (undo_[c].file.Unprotected())
        return ConfirmUnprotectedChange(hwnd(), IDS_NO_BACKUP_COVER_JA, IDS_NO_BACKUP_COVER_EN);
    return true;
  }

  // Byte for byte as it was: never through the cover setter, which would
  // encode the picture again. False when the copy could not be put back.
  bool Restore(Cover c) {
    CoverUndo& u = undo_[c];
    HeldPathRef(c) = u.heldPath;
    // The book holds the loaded spine picture by a raw pointer. It is deleted and nulled so that
    // the picture set in this dialog is not used after Cancel.
    if (c == kSpine) {
      delete book_.m_pSpineImage;
      book_.m_pSpineImage = nullptr;
    }
    return u.file.Restore();
  }

  // Draws one cover from the profile as it is now and scales it into cx by cy. Returns null when
  // rendering or scaling fails or the area is empty, and the well then shows no picture.
  std::unique_ptr<CImg> Render(int index, int cx, int cy) {
    _RENDERINFO info;
    info.profile = &book_.m_profile;
    info.index = index;
    info.onePage = index == kRenderSpine ? 0 : 1;
    std::unique_ptr<CImg> image(RenderPageImage(&info, &book_));
    if (!image || cx <= 0 || cy <= 0) return nullptr;
    SIZE size = {image->GetWidth(), image->GetHeight()};
    ScaleToFit(&size, cx, cy, true);
    if (!image->Resample(size, 0)) return nullptr;
    return image;
  }

  void RebuildPreviews() {
    RECT client[kCovers];
    // All old previews go first, so one that cannot be rendered again leaves an empty well, not an
    // outdated picture.
    for (int c = 0; c < kCovers; ++c) {
      previews_[c].reset();
      GetClientRect(wells_[c].hwnd(), &client[c]);
    }
    previews_[kFront] = Render(kRenderFrontCover, client[kFront].right, client[kFront].bottom);
    previews_[kBack] = Render(kRenderBackCover, client[kBack].right, client[kBack].bottom);
    const int frontHeight = previews_[kFront] ? previews_[kFront]->GetHeight() : 0;
    // The spine is fitted to the height the front preview really got, not to its well, so the two
    // match. The front must therefore be rendered first, and without it there is no spine preview.
    if (frontHeight > 0) previews_[kSpine] = Render(kRenderSpine, client[kSpine].right, frontHeight);
    for (CCoverWnd& well : wells_) InvalidateRect(well.hwnd(), nullptr, FALSE);
  }

  // The dialog edits this book directly; saved_ and undo_ hold what Cancel needs.
  CBookWnd& book_;
  std::unique_ptr<_BOOKPROFILE> saved_;
  CoverUndo undo_[kCovers];
  CCoverWnd wells_[kCovers];
  std::unique_ptr<CImg> previews_[kCovers];
  bool loading_ = false;
};

}  // namespace

bool RunCoverSettings(HWND parent, CBookWnd& book) {
  // The temporary copies live as long as this object and are removed on return, except one that
  // could not be put back.
  CCoverSettingsDlg dlg(book);
  const bool ok = dlg.DoModal(parent) == IDOK;
  if (book.m_bFrontCover) RefreshBook(book, false);
  return ok;
}
