// The commands of the main view's buttons.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cstring>
#include <iterator>

#include "bookmodel/book_data.h"
#include "bookmodel/book_file.h"
#include "bookmodel/recycle_folder.h"
#include "editor/dialogs/print_wizard.h"
#include "editor/shell/child_view.h"
#include "editor/shell/choice_dlg.h"
#include "editor/shell/exif_dlg.h"
#include "editor/shell/pagewright_app.h"
#include "editor/viewers/book_wnd.h"
#include "editor/viewers/page_wnd.h"
#include "foundation/img.h"
#include "foundation/internet.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/portable/file_names.h"
#include "foundation/processes.h"
#include "foundation/recorded_temporary_file.h"
#include "foundation/settings.h"
#include "foundation/user_files.h"
#include "resources/editor_ids.h"

namespace {

// Profile fields cleared when every photo goes: title, the two ledger rows,
// author and the last text field.
constexpr size_t kClearedTextFields[] = {200, 400, 600, 800, 1000};
// Position in the profile of a photo's index in the book. -1 means no cover photo is chosen, since
// 0 is the first photo.
constexpr size_t kCoverPhotoIndex = 3896;

// Copies the texts out of the list box, so they stay valid when its entries are deleted. A null
// list gives an empty result.
std::vector<std::wstring> ListEntries(HWND list) {
  std::vector<std::wstring> out;
  const int count = list ? int(SendMessageW(list, LB_GETCOUNT, 0, 0)) : 0;
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence the extra unit.
    // For "a.jpg" the buffer is 6 units long and the resize by LB_GETTEXT's result brings it back
    // to 5.
    std::wstring text(size_t(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    text.resize(size_t(SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    out.push_back(text);
  }
  return out;
}

// Both positions are meant as they are before the move, and "to" is where the entry ends up.
// Moving 1 to 3 in A B C D deletes B, leaving A C D, and inserts it at 3: A C D B. A position
// outside the list changes nothing.
void MoveListEntry(HWND list, int from, int to) {
  std::vector<std::wstring> entries = ListEntries(list);
  if (from < 0 || to < 0 || from >= int(entries.size()) || to >= int(entries.size())) return;
  SendMessageW(list, LB_DELETESTRING, from, 0);
  SendMessageW(list, LB_INSERTSTRING, to, reinterpret_cast<LPARAM>(entries[from].c_str()));
}

// The choice of what to delete: one photo (0), some photos chosen in the
// thumbnail browser (1) or all of them (2).
class CSelDelDlg : public CChoiceDlg {
 public:
  // The order of the button ids has to match the switch in OnDelete, which takes m_nChoice 0 as
  // the selected photo, 1 as the browser and the rest as all photos.
  CSelDelDlg() : CChoiceDlg(IDD_SEL_DEL_JA, IDD_SEL_DEL_EN, {IDC_DELETE_SELECTED, IDC_DELETE_CHOSEN, IDC_DELETE_ALL}) {}
};

}  // namespace

// std::size counts the terminating null, so it gives 9 for ".q7folio" and the title may take
// kMaxFileNameUnits - 8 units. A title that leaves no usable file name is replaced by "book", so
// the save dialog has a suggestion to start from.
std::wstring BookFileSaveName(const std::u16string& title) {
  // Room for the extension the save dialog adds.
  const std::u16string name = FileNameFromText(title, kMaxFileNameUnits - std::size(L".q7folio") + 1);
  return name.empty() ? L"book" : std::wstring(name.begin(), name.end());
}

// The program folder must end in a backslash, because the file name is put straight after it. Both
// paths are quoted so that a space does not split them into two arguments. startSpread may be
// negative: OnActualSize passes -2 for the front cover and -1 for the back cover.
std::wstring ActualSizeCommandLine(const std::wstring& programFolder, const std::wstring& dataPath, int startSpread) {
  return L"\"" + programFolder + L"Pagewright.bin\" \"" + dataPath + L"\" nobanner " +
         FormatText(L"sp=%d", startSpread);
}

// Returns true for a command that was dealt with, including one swallowed during an import, and
// false for an id that is not known here. The photo list comes before the switch because its
// notifications are told apart by code, not by id.
bool CChildView::OnCommand(UINT id, UINT code, HWND control) {
  // Only a command sent from another thread reaches the view during an import.
  if (m_bImporting) return true;
  if (id == IDC_PHOTO_LIST) {
    if (code == LBN_SELCHANGE) {
      RepaintList();
      UpdateControls();
    } else if (code == LBN_DBLCLK) {
      // The spread has to be turned to first: EditFrameText is given just the position within a
      // spread. With 4 positions, photo 10 is on spread 10 / 4 = 2 at position 10 % 4 = 2.
      OnGoToSelected();
      CBookWnd* book = TheBookWnd();
      const int sel = Selection(), positions = book ? int(book->m_arrFramePos.size()) : 0;
      if (book && book->hwnd() && sel >= 0 && positions > 0) book->EditFrameText(sel % positions);
    }
    return true;
  }
  switch (id) {
    case ID_VIEW_DELETE: OnDelete(); return true;
    case ID_VIEW_MOVE_TOP:
    case ID_VIEW_MOVE_UP:
    case ID_VIEW_MOVE_DOWN:
    case ID_VIEW_MOVE_BOTTOM: OnMove(id); return true;
    case ID_VIEW_ROTATE_RIGHT: OnRotate(true); return true;
    case ID_VIEW_ROTATE_LEFT: OnRotate(false); return true;
    case ID_VIEW_SORT: OnSort(); return true;
    case ID_VIEW_SEARCH: OnSearch(); return true;
    case ID_VIEW_INSERT_BLANK: OnInsertBlank(); return true;
    case ID_VIEW_OPEN_IMAGE: OnOpenImage(); return true;
    case ID_VIEW_ADD_IMAGES: OnAddImages(); return true;
    case ID_VIEW_COVER_PHOTO: OnCoverPhoto(); return true;
    case ID_VIEW_EXIF: OnExifInfo(); return true;
    case ID_VIEW_CLIPBOARD: OnImageClipboard(); return true;
    case ID_VIEW_SAVE_IMAGES: OnSaveImages(); return true;
    case ID_VIEW_GO_TO_PHOTO: OnGoToSelected(); return true;
    case ID_VIEW_SCROLL_TO_SPREAD: OnScrollToSpread(); return true;
    case ID_VIEW_THUMB_SIZE: OnNextThumbSize(); return true;
    case ID_VIEW_ACTUAL_SIZE: OnActualSize(); return true;
    case ID_VIEW_MANAGER: OnReturnToManager(); return true;
    case ID_VIEW_BOOK_SETTINGS: OnBookSettings(); return true;
    case ID_VIEW_BOOK_FILE: OnWriteBookFile(); return true;
    case ID_VIEW_WEB_BOOK: OnWebBook(); return true;
    case ID_VIEW_DISC: OnDiscOutput(); return true;
    case ID_VIEW_HOME_PAGE: OnHomePage(); return true;
    case ID_VIEW_MANUAL: OnManual(); return true;
    case ID_VIEW_MINIMIZE: ShowWindow(GetParent(hwnd()), SW_MINIMIZE); return true;
    // Posted rather than sent, so the close is handled after this command has returned and the
    // view is not torn down inside its own handler.
    case ID_VIEW_CLOSE: PostMessageW(GetParent(hwnd()), WM_CLOSE, 0, 0); return true;
    case ID_VIEW_SLIDESHOW: OnSlideshow(); return true;
    case ID_VIEW_PRINT: OnPrint(); return true;
  }
  return false;
}

// Tells the user when there is nothing to work on, so callers just return. A true result also
// means that the book window object exists.
bool CChildView::NeedSpreads() const {
  CBookWnd* book = TheBookWnd();
  if (book && book->GetSpreadCount() > 0) return true;
  ShowMessageBox(hwnd(), LoadStringPair(IDS_NO_SPREADS_JA, IDS_NO_SPREADS_EN), MB_OK | MB_ICONINFORMATION);
  return false;
}

// Like NeedSpreads it shows its own message. Callers ask it before they use Selection() as an
// index, since a negative value means no selection.
bool CChildView::NeedSelection() const {
  if (Selection() >= 0) return true;
  ShowMessageBox(hwnd(), LoadStringPair(IDS_NO_SELECTION_JA, IDS_NO_SELECTION_EN), MB_OK | MB_ICONINFORMATION);
  return false;
}

// Delete.

void CChildView::OnDelete() {
  if (!NeedSpreads()) return;
  CSelDelDlg dialog;
  if (dialog.DoModal(hwnd()) != IDOK) return;
  // Reached once a choice is confirmed; cancelling the dialog leaves the media open.
  CloseMedia();
  switch (dialog.m_nChoice) {
    case 0: DeleteSelectedPhoto(); break;
    case 1: OnSelectAndDelete(); break;
    default: DeleteAllPhotos(); break;
  }
}

void CChildView::DeleteSelectedPhoto() {
  CBookWnd* book = TheBookWnd();
  if (!book || !NeedSelection()) return;
  const int sel = Selection();
  if (ShowMessageBox(hwnd(), LoadStringPair(IDS_ASK_DELETE_ONE_JA, IDS_ASK_DELETE_ONE_EN),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Entry i of the list stands for photo i of the book. The book therefore deletes first, and if
  // it refuses, the list keeps its entry and the two stay in step.
  if (!book->DeleteImage(sel)) return ShowPhotosNotDeleted(hwnd(), 1);
  SendMessageW(List(), LB_DELETESTRING, sel, 0);
  AfterDelete();
}

void CChildView::DeleteAllPhotos() {
  CBookWnd* book = TheBookWnd();
  if (!book || ShowMessageBox(hwnd(), LoadStringPair(IDS_ASK_DELETE_ALL_JA, IDS_ASK_DELETE_ALL_EN),
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  const bool own = TheApp()->HasOwnFolder();
  // The default book's copies of the photos go as well; the user's own
  // photos elsewhere stay.
  if (int stayed = book->RemoveAllImages(TRUE)) {
    // Some photos could not go, so the list is filled again from what the book still holds. The
    // texts, covers and music are kept in this case, because the book is not empty.
    m_list.FillFromBook();
    AfterDelete();
    return ShowPhotosNotDeleted(hwnd(), stayed);
  }
  m_list.DeleteAllItems();
  // The fields hold 16-bit text, so two zero bytes make one terminating null at the start and the
  // field reads as empty. For the title these are bytes 200 and 201; the bytes after them are not
  // touched.
  for (size_t at : kClearedTextFields) book->m_profile.bytes[at] = book->m_profile.bytes[at + 1] = 0;
  for (CoverPicture cover : {CoverPicture::kFront, CoverPicture::kSpine, CoverPicture::kBack})
    SetCoverPicture(*book, cover, L"", hwnd());
  // The music stops before its file is moved or deleted below.
  book->StopBgm();
  // Only the book's own music file goes (to the trash when there is one); a
  // music file dropped from elsewhere stays where the user keeps it.
  if (own) {
    std::wstring bgm = JoinPath(book->GetFilesFolder(), L"bgm");
    if (PathExists(bgm) == kPathFile) {
      // A music file that can be neither moved nor deleted stays whole in the folder.
      if (!book->m_pRecycleFolder || !book->m_pRecycleFolder->MoveIn(bgm)) DeleteFileForce(bgm);
    }
  }
  // The path is cleared in every case, also when the music file itself stays on the disk.
  book->m_strBgmPath.clear();
  AfterDelete();
}

// Common end of the deletions that went through the book. It expects a book, which its callers
// have checked. The layout is applied before the book is redrawn, and saving comes last so that
// the file holds the finished state.
void CChildView::AfterDelete() {
  CBookWnd* book = TheBookWnd();
  book->UpdateFolderSize();
  RepaintSummary();
  book->ApplyLayoutToBook();
  RefreshBook();
  UpdateControls();
  RepaintList();
  if (m_wndBookFrame.hwnd()) InvalidateRect(m_wndBookFrame.hwnd(), nullptr, FALSE);
  SaveBook();
}

// Takes indices in ascending order without duplicates. It asks nothing and does not go through
// AfterDelete.
void CChildView::DeletePhotos(const std::vector<int32_t>& indices) {
  CBookWnd* book = TheBookWnd();
  HWND list = List();
  if (!book || !list || indices.empty()) return;
  // Back to the front cover: the spread shown now may no longer exist once photos are gone.
  book->m_bFrontCover = 1;
  book->m_bBackCover = 0;
  book->m_nCurSpread = 0;
  // Drawing is off while entries go one by one. Every path from here must reach the call that
  // turns it on again, so do not return in between.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  const int count = book->GetImageCount();
  int stayed = 0;
  // As many indices as photos is taken to mean all of them; the values are not looked at, which is
  // why duplicates must not be passed.
  if (int(indices.size()) == count) {
    stayed = book->RemoveAllImages(TRUE);
    if (stayed) m_list.FillFromBook();
    else SendMessageW(list, LB_RESETCONTENT, 0, 0);
  } else {
    // From the last to the first, so that the earlier indices stay valid;
    // an index out of range or out of order is passed over.
    int previous = INT32_MAX;
    // With five photos and the indices 1, 3, 3, 9, the 9 is out of range, 3 is deleted, the second
    // 3 is passed over because it is not below the previous one, and 1 is deleted.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
      int index = *it;
      if (index < 0 || index >= book->GetImageCount() || index >= previous) continue;
      previous = index;
      if (book->DeleteImage(index)) SendMessageW(list, LB_DELETESTRING, index, 0);
      else ++stayed;
    }
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  Invalidate(true);
  RepaintList();
  RefreshBook();
  UpdateControls();
  // Told after the list draws again, so the user sees the photos that stayed behind the message.
  if (stayed) ShowPhotosNotDeleted(hwnd(), stayed);
}

// Order, rotation, blanks.

void CChildView::OnMove(UINT id) {
  CBookWnd* book = TheBookWnd();
  if (!book || !NeedSelection()) return;
  const int s = Selection(), last = int(SendMessageW(List(), LB_GETCOUNT, 0, 0)) - 1;
  int t = s;
  switch (id) {
    case ID_VIEW_MOVE_TOP: t = 0; break;
    case ID_VIEW_MOVE_UP: t = s - 1; break;
    case ID_VIEW_MOVE_DOWN: t = s + 1; break;
    case ID_VIEW_MOVE_BOTTOM: t = last; break;
  }
  // Moving the first photo up gives -1 and moving the last one down gives last + 1; both end here
  // without a change, as does a move to its own place.
  if (t < 0 || t > last || t == s) return;
  book->MoveImage(s, t);
  // The same move is made in the book and in the list, or the entries would no longer match the
  // photos by index.
  MoveListEntry(List(), s, t);
  SelectEntry(t);
  RefreshBook();
}

void CChildView::OnRotate(bool clockwise) {
  CBookWnd* book = TheBookWnd();
  if (!book || !NeedSelection()) return;
  const int sel = Selection();
  std::wstring path;
  // An entry whose path is not an existing file has nothing to turn.
  if (!book->GetImageInfo(sel, &path, nullptr, nullptr) || PathExists(path) != kPathFile) return;
  // The turned photo is written beside the original and then replaces it:
  // a failure half way leaves the original as it was.
  if (!RotateJpegLossless(path, path, clockwise ? kJpegRotateRight : kJpegRotateLeft)) return;
  // A quarter turn exchanges width and height, so a frame noted as 3000 by 2000 becomes 2000 by
  // 3000 without reading the file again.
  if (CFrame* frame = book->GetImageFrame(sel)) std::swap(frame->m_szImage.cx, frame->m_szImage.cy);
  // The cached picture and EXIF data come from the file before the turn. They must go before the
  // repaints below, which would otherwise show the old state.
  book->DiscardImageCache(sel);
  book->DiscardImageExif(sel);
  RepaintList();
  RefreshBook();
}

void CChildView::OnInsertBlank() {
  CBookWnd* book = TheBookWnd();
  HWND list = List();
  if (!book || !list) return;
  // The present entries are handed over so that the new blank's name can be chosen with regard to
  // those in use.
  std::wstring path = NextBlankPath(BookFolder(), ListEntries(list));
  if (!book->AddImage(path)) return;
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
  if (book->hwnd()) book->FitToParent();
  // The blank was added at the end, so its index is read after the add. With five photos and entry
  // 2 selected, the blank is at 5 and moves to 2, and the photo that was at 2 becomes 3. Without a
  // selection it stays last.
  const int sel = Selection(), last = int(SendMessageW(list, LB_GETCOUNT, 0, 0)) - 1;
  if (sel < 0) {
    SelectEntry(last);
  } else {
    // The blank goes before the selected photo.
    book->MoveImage(last, sel);
    MoveListEntry(list, last, sel);
    SelectEntry(sel);
  }
  RepaintList();
  RefreshBook();
  RepaintSummary();
  UpdateControls();
  SaveBook();
}

void CChildView::OnOpenImage() {
  CBookWnd* book = TheBookWnd();
  if (!book || !NeedSpreads() || !NeedSelection()) return;
  const int sel = Selection();
  std::wstring path;
  // The viewer may have been used to change the photo, so a true result drops what was cached of
  // it.
  if (book->GetImageInfo(sel, &path, nullptr, nullptr) && ViewFile(path, true)) {
    book->DiscardImageCache(sel);
    book->DiscardImageExif(sel);
    RepaintList();
    RefreshBook();
  }
  SetFocus(List());
}

void CChildView::OnCoverPhoto() {
  CBookWnd* book = TheBookWnd();
  if (!book || SendMessageW(List(), LB_GETCOUNT, 0, 0) <= 0 || !NeedSelection()) return;
  const int s = Selection();
  // Works as a switch: choosing the photo that is already the cover photo stores -1 and takes the
  // choice back, while another photo replaces it.
  book->m_profile.SetI32(kCoverPhotoIndex, book->m_profile.I32(kCoverPhotoIndex) == s ? -1 : s);
  RepaintList();
  RefreshBook();
  UpdateControls();
}

void CChildView::OnExifInfo() {
  CBookWnd* book = TheBookWnd();
  if (!book || SendMessageW(List(), LB_GETCOUNT, 0, 0) <= 0 || !NeedSelection()) return;
  const std::vector<_EXIFINFO*>* rows = book->GetImageExif(Selection());
  // A photo without EXIF rows opens the dialog with an empty table. Otherwise the vector is copied
  // but not the records its pointers lead to.
  CExifDlg dialog(rows ? *rows : std::vector<_EXIFINFO*>());
  dialog.DoModal(hwnd());
}

// Turning and scrolling.

void CChildView::OnGoToSelected() {
  CBookWnd* book = TheBookWnd();
  const int sel = Selection(), positions = book ? int(book->m_arrFramePos.size()) : 0;
  // A layout without frame positions is turned away here, before the division by their number.
  if (!book || !book->hwnd() || sel < 0 || positions <= 0) return;
  book->GoToSpread(sel / positions, FALSE);
}

void CChildView::OnScrollToSpread() {
  CBookWnd* book = TheBookWnd();
  // The covers are not spreads, so no list entry belongs to them.
  if (!book || book->m_bFrontCover || book->m_bBackCover) return;
  // The reverse of OnGoToSelected: spread 2 with 4 positions starts at photo 8. A spread that
  // starts past the last photo leaves the selection alone.
  const int index = book->m_nCurSpread * int(book->m_arrFramePos.size());
  if (index >= 0 && index < int(SendMessageW(List(), LB_GETCOUNT, 0, 0))) SelectEntry(index);
}

void CChildView::OnNextThumbSize() {
  // Goes through the levels 0 to 5 and then starts again; a value above 5 also returns to 0.
  m_nLevel = m_nLevel >= 5 ? 0 : m_nLevel + 1;
  // A preference: one that cannot be stored is as before at the next start.
  WriteAppProfileInt(L"app", L"tnsize2", m_nLevel);
  // The list takes its new size level before the controls are laid out around it.
  m_list.SetSizeLevel(m_nLevel);
  LayoutControls();
  Invalidate(true);
}

// Other windows and programs.

void CChildView::OnActualSize() {
  CBookWnd* book = TheBookWnd();
  if (!book || !NeedSpreads()) return;
  ShowMessageBox(hwnd(), LoadStringPair(IDS_ACTUAL_SIZE_JA, IDS_ACTUAL_SIZE_EN), MB_OK | MB_ICONINFORMATION);
  CloseMedia();
  if (book->hwnd()) SendMessageW(book->hwnd(), WM_BOOK_CLOSE_MEDIA, 0, 0);
  // The page to start on, in one number: -2 the front cover, -1 the back cover, from 0 on a
  // spread.
  const int start = book->m_bFrontCover ? -2 : book->m_bBackCover ? -1 : book->m_nCurSpread;
  // The second editor reads the book data file as saved now; the default
  // book is handed over as its file too, so that it opens in viewer mode.
  SaveBook();
  std::wstring programFolder;
  GetModuleFolder(programFolder);
  std::wstring command = ActualSizeCommandLine(programFolder, JoinPath(BookFolder(), kBookDataFileName), start);
  HWND frame = GetParent(hwnd());
  ShowWindow(frame, SW_MINIMIZE);
  // Does not return until the second editor has ended, which is why this frame is minimized before
  // and restored after.
  ExecuteAndWait(command);
  ShowWindow(frame, SW_RESTORE);
  RefreshBook();
}

void CChildView::OnReturnToManager() {
  CloseMedia();
  // Posted, so that this handler has finished before the frame closes.
  PostMessageW(GetParent(hwnd()), WM_CLOSE, 0, 0);
}

void CChildView::OnWriteBookFile() {
  CBookWnd* book = TheBookWnd();
  CloseMedia();
  if (!book || !NeedSpreads()) return;
  CPagewrightApp* app = TheApp();
  const bool japanese = IsJapaneseSystem();
  // The note appears on Japanese systems for editions other than 1, and answering no ends the
  // command. Its text takes the edition's word for a book in two places, so the word is passed
  // twice.
  if (japanese && app->m_nEdition != 1) {
    std::wstring note = FormatText(LoadResourceString(IDS_BOOK_FILE_NOTE_JA).c_str(), app->m_strBookWord.c_str(),
                                   app->m_strBookWord.c_str());
    if (ShowMessageBox(hwnd(), note, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }
  wchar_t file[MAX_PATH] = {};
  // _TRUNCATE shortens a name that does not fit the buffer; without it wcsncpy_s would treat the
  // overflow as an invalid parameter.
  wcsncpy_s(file, BookFileSaveName(book->m_profile.Title()).c_str(), _TRUNCATE);
  // The filter has nulls inside and ends with two of them. It must stay a plain pointer, because a
  // std::wstring made from it would stop at the first null.
  const wchar_t* filter = japanese ? L"ブックファイル (*.Q7FOLIO)\0*.Q7FOLIO\0\0" : L"Book File (*.Q7FOLIO)\0*.Q7FOLIO\0\0";
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = hwnd();
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrDefExt = L"q7folio";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  if (!GetSaveFileNameW(&ofn)) return;
  WriteBookFileTo(file);
}

namespace {

// Names the export's new file ("bw*.tmp" beside the user's file).
constexpr wchar_t kExportFileKey[] = L"bookfiletmp";

}  // namespace

// Shows no message itself: 1 means the file was written, and for other results the caller words
// the message from the failure. The id WriteBookFile hands back is not needed here.
int ExportBookFile(CBook& book, const std::wstring& path, BookFileFailure& failure) {
  BookFileRequest request;
  request.book = &book;
  request.flags = kBookFileEditable;
  request.temporaryKey = kExportFileKey;
  std::wstring id;
  return WriteBookFile(&id, path, request, &failure);
}

// Clears away what was recorded under the keys of the export and of the web pages. The export key
// has to be the one ExportBookFile puts in its request, or its file would not be found.
void RemoveExportLeftover(bool useRegIni) {
  RemoveRecordedTemporaryFile(kExportFileKey, useRegIni);
  RemoveRecordedTemporaryFolder(kWebPagesFolderKey, useRegIni);
}

bool CChildView::WriteBookFileTo(const std::wstring& path) {
  CBookWnd* book = TheBookWnd();
  if (!book) return false;
  book->StopBgm();
  BookFileFailure failure;
  if (ExportBookFile(*book, path, failure) == 1) return true;
  ShowMessageBox(hwnd(), BookFileFailureText(path, failure), MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void CChildView::OnPrint() {
  CBookWnd* book = TheBookWnd();
  if (!book || !NeedSpreads()) return;
  uint8_t job[kPrintJobSize];
  BYTE* stored = nullptr;
  UINT size = 0;
  // On success the profile call allocates the bytes, which are freed below with delete[]. Starting
  // from a null pointer keeps that valid when nothing is stored, and the size is then passed on as
  // 0.
  GetAppProfileBinary(L"app", L"print", stored, size);
  PreparePrintJob(job, stored, stored ? size : 0, book->m_bFrontCover != 0, book->m_bBackCover != 0,
                  book->m_nCurSpread, book->GetSpreadCount());
  delete[] stored;
  _PRINTJOB request = _PRINTJOB::Read(job);
  // Leaving the wizard without a result returns here, so the stored choices stay as they were.
  if (!RunPrintWizard(hwnd(), *book, &request)) return;
  request.Write(job);
  // The wizard's choices for next time; one that cannot be stored starts as before.
  WriteAppProfileBinary(L"app", L"print", job, UINT(kPrintJobSize));
}

// Window buttons, home page and manual.

// The page paths depend on the edition.
void CChildView::OpenWebPage(const std::wstring& path) { OpenWebAddress(hwnd(), MakerWebUrl(path)); }

void CChildView::OnHomePage() { OpenWebPage(HomePagePath(m_nEdition, IsJapaneseSystem())); }

void CChildView::OnManual() {
  const bool japanese = IsJapaneseSystem();
  // The manual beside the program is preferred when the edition has one on a Japanese system. If
  // its index page is missing, the web page is opened instead.
  if (japanese && HasLocalManual(TheApp()->m_nEdition)) {
    std::wstring folder;
    GetModuleFolder(folder);
    std::wstring local = folder + L"manual\\index.html";
    if (PathExists(local) == kPathFile) {
      ShellExecuteW(hwnd(), L"open", local.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      return;
    }
  }
  OpenWebPage(ManualPagePath(TheApp()->m_nEdition, japanese));
}
