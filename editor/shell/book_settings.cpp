// The book settings command (413): the chooser, and what follows each choice.
#include "editor/shell/book_settings.h"

#include <cstring>

#include "editor/dialogs/book_shape_dialogs.h"
#include "editor/shell/child_view.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/messages.h"
#include "resources/book_settings_ids.h"

namespace {

// Runs the book settings command: a modal chooser returns one choice, and OnBookSettings branches
// on it to the matching dialog or view method. The page-turn dialog edits the open book's profile
// directly, so its caller decides whether to save, while the other branches hand the book or
// control on. After the branch, the view repaints whatever the choice may have changed.
struct ChooserButton {
  int id;
  BookSettingsChoice choice;
};
constexpr ChooserButton kChooserButtons[] = {
    {IDC_SETTINGS_COVER, kSettingsCover},   {IDC_SETTINGS_SPREAD_SIZE, kSettingsSpreadSize},
    {IDC_SETTINGS_LAYOUT, kSettingsLayout}, {IDC_SETTINGS_FLIP, kSettingsFlip},
    {IDC_SETTINGS_ADD_OBJECT, kSettingsAddObject}, {IDC_SETTINGS_PAPER, kSettingsPaper},
    {IDC_SETTINGS_MUSIC, kSettingsMusic},
};

}  // namespace

// The chooser.

CBookSettingsDlg::CBookSettingsDlg(bool musicOffered)
    : CDialog(DialogTemplate(IDD_BOOK_SETTINGS_JA, IDD_BOOK_SETTINGS_EN)), m_bMusicOffered(musicOffered) {}

bool CBookSettingsDlg::OnInitDialog() {
  EnableWindow(Item(IDC_SETTINGS_MUSIC), m_bMusicOffered);
  CenterOnOwner();
  return true;
}

// The matching table entry supplies the dialog result: a click on IDC_SETTINGS_PAPER ends the
// modal loop with 6, which OnBookSettings gets back from DoModal. Other ids and notifications
// return false, unhandled here.
bool CBookSettingsDlg::OnCommand(UINT id, UINT code, HWND) {
  if (code != BN_CLICKED) return false;
  for (const ChooserButton& b : kChooserButtons) {
    if (int(id) == b.id) {
      EndDialog(b.choice);
      return true;
    }
  }
  return false;
}

// Page-turn settings.

CFlipSettingsDlg::CFlipSettingsDlg(CBookWnd& book)
    : CDialog(DialogTemplate(IDD_FLIP_SETTINGS_JA, IDD_FLIP_SETTINGS_EN)),
      m_book(book),
      m_saved(book.m_profile.bytes, book.m_profile.bytes + sizeof(book.m_profile.bytes)) {}

bool CFlipSettingsDlg::OnInitDialog() {
  const _BOOKPROFILE& p = m_book.m_profile;
  SetChecked(p.RightToLeft() ? IDC_FLIP_RIGHT : IDC_FLIP_LEFT, true);
  // Any stored type other than 1 shows as the first type, so OK then passes 0 to SetFlipType.
  SetChecked(p.PageTurnType() == 1 ? IDC_FLIP_TYPE2 : IDC_FLIP_TYPE1, true);
  SetChecked(IDC_FLIP_SOUND, p.PageTurnSound());
  CenterOnOwner();
  return true;
}

// Changes only the book in memory; OnBookSettings calls SaveProtoSettings when it sees IDOK.
void CFlipSettingsDlg::OnOK() {
  _BOOKPROFILE& p = m_book.m_profile;
  p.SetRightToLeft(!IsChecked(IDC_FLIP_LEFT));
  m_book.SetFlipType(IsChecked(IDC_FLIP_TYPE1) ? 0 : 1);
  p.bytes[profile_offset::kPageTurnSound] = IsChecked(IDC_FLIP_SOUND) ? 1 : 0;
  EndDialog(IDOK);
}

void CFlipSettingsDlg::OnCancel() {
  // m_saved was sized from the same array in the constructor, so the copy fills the block exactly.
  std::memcpy(m_book.m_profile.bytes, m_saved.data(), m_saved.size());
  EndDialog(IDCANCEL);
}

// The command.

void CChildView::OnBookSettings() {
  CBookWnd* book = TheBookWnd();
  if (!book) return;
  CBookSettingsDlg chooser(!book->m_profile.MusicNotOffered());
  const INT_PTR choice = chooser.DoModal(hwnd());
  switch (choice) {
    case kSettingsCover:
      RunCoverSettings(hwnd(), *book);
      break;
    case kSettingsSpreadSize:
      RunSpreadSizeSettings(hwnd(), *book);
      break;
    case kSettingsLayout:
      ChangeLayout();
      break;
    case kSettingsFlip: {
      CloseMedia();
      CFlipSettingsDlg dialog(*book);
      if (dialog.DoModal(hwnd()) == IDOK) book->SaveProtoSettings();
      RefitBookWnd();
      PlaceHelpWnd();
      break;
    }
    case kSettingsAddObject:
      // Objects are added to spreads only, so a cover on show ends the branch with a message. The
      // break leaves the switch, not the function, and the summary is still repainted below.
      if (book->m_bFrontCover || book->m_bBackCover) {
        ShowMessageBox(hwnd(), LoadStringPair(IDS_ADD_ON_COVER_JA, IDS_ADD_ON_COVER_EN), MB_OK | MB_ICONINFORMATION);
        break;
      }
      AddObject();
      break;
    case kSettingsPaper:
      RunPaperSettings(hwnd(), *book);
      break;
    case kSettingsMusic:
      RunMusicSettings(hwnd(), *book);
      break;
    // Close (0) and any result outside the seven choices change nothing.
    default:
      break;
  }
  // Cover pictures, music and added objects are files of the book folder:
  // the summary's size is measured again.
  if (choice == kSettingsCover || choice == kSettingsMusic || choice == kSettingsAddObject) RepaintSummary();
}

// Without a book, or when RunPageLayoutSettings returns false, nothing is repainted.
void CChildView::ChangeLayout() {
  CBookWnd* book = TheBookWnd();
  if (!book || !RunPageLayoutSettings(hwnd(), *book)) return;
  // The photo list marks each photo's spread, and the frame draws the spine.
  InvalidateRect(m_list.hwnd(), nullptr, TRUE);
  InvalidateRect(m_wndBookFrame.hwnd(), nullptr, TRUE);
}

void CChildView::RefitBookWnd() {
  // The book object can exist without its window, and fitting needs both.
  if (CBookWnd* book = TheBookWnd(); book && book->hwnd()) {
    book->FitToParent();
    book->Refresh(TRUE);
  }
}
