// Photos coming into the book: dropped on the view or on the drop hint, or
// found in the book folder at load.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cwchar>
#include <algorithm>
#include <utility>

#include "bookmodel/portable/photo_file_names.h"
#include "bookmodel/recycle_folder.h"
#include "editor/shell/child_view.h"
#include "editor/shell/choice_dlg.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/tn_creator.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/exif_info.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/settings.h"
#include "foundation/ui/progress_dlg.h"
#include "foundation/user_files.h"
#include "foundation/wide_text.h"
#include "resources/editor_ids.h"

namespace {

// Longer dropped paths are left out rather than cut into another name.
constexpr size_t kMaxDroppedPath = 512;

bool SamePath(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// "app"/"import": 1 by shooting date, 2 by path, 0 as given.
void OrderForImport(std::vector<std::wstring>& files) {
  const int order = int(GetAppProfileInt(L"app", L"import", 1));
  if (files.size() < 2 || (order != 1 && order != 2)) return;
  HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  std::vector<std::pair<std::wstring, std::wstring>> keyed;
  for (const std::wstring& f : files) {
    std::wstring key = f;
    if (order == 1) {
      key.clear();
      GetShootingDate(f, key);
    }
    keyed.emplace_back(key, f);
  }
  // Ordinal order of the UTF-16 text.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < files.size(); ++i) files[i] = keyed[i].second;
  SetCursor(old);
}

// A photo for the book: a picture one of our decoders reads (by its bytes),
// or a media file, which the book shows by its kind.
bool IsImportable(const std::wstring& path) { return GetMediaKind(path) != kMediaNone || IsReadableImage(path); }

// One message for the files an import left out, named one a line (the first
// twenty, then how many more).
void ReportLeftOut(HWND owner, const std::vector<std::wstring>& names) {
  if (names.empty()) return;
  constexpr size_t kNamed = 20;
  std::wstring text = LoadStringPair(IDS_IMPORT_REFUSED_JA, IDS_IMPORT_REFUSED_EN);
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) text += L"\n" + names[i];
  if (names.size() > kNamed)
    text += L"\n" + FormatText(LoadStringPair(IDS_IMPORT_REFUSED_MORE_JA, IDS_IMPORT_REFUSED_MORE_EN).c_str(),
                               int(names.size() - kNamed));
  ShowMessageBox(owner, text, MB_ICONWARNING);
}

}  // namespace

void CChildView::ImportFiles(const FileList& given, int insertAt) {
  CBookWnd* book = TheBookWnd();
  HWND list = List();
  if (!book || !list || given.empty()) return;
  if (book->HasSearchHits()) book->ClearSearchHits();
  const bool hadNoPhotos = !HasPhotos();
  std::vector<std::wstring> files = given;
  OrderForImport(files);
  const int count = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  // The text-entry hint follows the first photos of the editions with
  // captions, once, on a Japanese system.
  const bool hint = IsJapaneseSystem() && (m_nEdition == 2 || m_nEdition == 3 || m_nEdition == 7 || m_nEdition == 9) &&
                    count == 0 && GetAppProfileInt(L"app", L"dntdspittxtmsg", 0) == 0;
  if (insertAt > count) insertAt = -1;
  const int place = insertAt == -1 ? count : insertAt;
  // Every book keeps its photos in its own folder, the default book beside
  // the program too: the data file names a photo by its name in that folder,
  // so a photo left where it lay would not be found at the next start.
  const std::wstring folder = BookFolder();
  if (PathExists(folder) != kPathFolder) CreateFolderPath(folder);
  std::vector<std::wstring> leftOut;
  std::wstring infoExt;
  GetTextFileExt(m_nEdition, infoExt);
  CRecycleFolder* trash = book->m_pRecycleFolder;
  // Each photo takes a name of its own in the folder: none of the book's own
  // files, no other photo's stem (which names its caption), nothing that
  // lies there already, its caption's name included.
  PhotoNamer namer([&](const std::u16string& name) {
    const std::wstring file = JoinPath(folder, ToWide(name));
    std::wstring caption = file;
    ReplacePathExt(infoExt, caption);
    return PathExists(file) != kPathMissing || PathExists(caption) != kPathMissing;
  });
  for (int i = 0; i < book->GetImageCount(); ++i) {
    std::wstring photo, photoName;
    book->GetImageInfo(i, &photo, nullptr, nullptr);
    GetPathFileName(photo, photoName);
    if (!photoName.empty()) namer.Add(ToU16(photoName));
  }
  // The loop dispatches nothing but paints: a Close, a command or a move
  // taken between photos would act on the book under the loop. The frame is
  // disabled meanwhile; the progress window stays clickable for a cancel.
  HWND frame = GetParent(hwnd());
  const bool frameWasEnabled = frame && !EnableWindow(frame, FALSE);
  m_bImporting = true;
  {
    CProgressDlg progress(hwnd(), int(files.size()), true);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    for (size_t i = 0; i < files.size(); ++i) {
      if (!progress.SetPos(int(i))) break;
      std::wstring path = files[i];
      if (PathExists(path) != kPathFile) continue;
      std::wstring name, sourceFolder;
      GetPathFileName(path, name);
      if (SamePath(name, L"@FrCvr@") || SamePath(name, L"@SpCvr@") || SamePath(name, L"@BkCvr@")) {
        // Told with the files left out, once the loop is through.
        const bool set = SamePath(name, L"@FrCvr@")   ? book->SetFrontCoverImage(path)
                         : SamePath(name, L"@SpCvr@") ? book->SetSpineImage(path)
                                                      : book->SetBackCoverImage(path);
        if (!set) leftOut.push_back(name);
        RefreshBook();
        continue;
      }
      if (!IsImportable(path)) {
        leftOut.push_back(name);
        continue;
      }
      bool broughtIn = false;
      std::wstring infoTarget;
      GetPathFolder(path, sourceFolder);
      const bool fromTrash = trash && JoinPath(sourceFolder, L"") == JoinPath(trash->GetPath(), L"");
      const std::u16string given = ToU16(name);
      const bool inFolder = SamePath(JoinPath(folder, name), path);
      if (inFolder && (namer.IsPhoto(given) || namer.Fits(given))) {
        namer.Add(given);  // the book's own photo again, or one found in its folder
      } else {
        // A file found in the folder under another photo's stem is renamed
        // there; one of the book's own files (a cover chosen as a photo) is
        // copied and stays what it is.
        const bool move = fromTrash || (inFolder && !IsBookOwnName(given));
        const std::wstring target = JoinPath(folder, ToWide(namer.Choose(given)));
        if (!(move ? MoveUserFile(path, target, MOVEFILE_WRITE_THROUGH) : CopyUserFile(path, target, true))) {
          leftOut.push_back(name);
          continue;
        }
        broughtIn = true;
        // The side information file follows the photo under the photo's new
        // name. One that cannot follow is not lost: it stays at the source
        // (a copy) or in the trash (a move), and the photo comes in without
        // it. A photo renamed in the folder leaves the caption of its stem
        // to the photo that owns it.
        std::wstring info = path, wanted = target;
        ReplacePathExt(infoExt, info);
        ReplacePathExt(infoExt, wanted);
        if (!inFolder && PathExists(info) == kPathFile && !PathExists(wanted)) {
          if (fromTrash ? MoveUserFile(info, wanted, MOVEFILE_WRITE_THROUGH) : CopyUserFile(info, wanted, true))
            infoTarget = wanted;
        }
        path = target;
      }
      if (book->AddImage(path)) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
        if (insertAt != -1) {
          book->MoveImage(book->GetImageCount() - 1, insertAt);
          std::wstring last = path;
          SendMessageW(list, LB_DELETESTRING, SendMessageW(list, LB_GETCOUNT, 0, 0) - 1, 0);
          SendMessageW(list, LB_INSERTSTRING, insertAt, reinterpret_cast<LPARAM>(last.c_str()));
          ++insertAt;
        }
        // Paints only: a Close or a key dispatched here would destroy the
        // view this loop works on.
        FlushPaintMessages();
      } else if (broughtIn) {
        for (const std::wstring& copy : {path, infoTarget}) {
          if (copy.empty() || PathExists(copy) != kPathFile) continue;
          if (!trash || !trash->MoveIn(copy)) DeleteFileForce(copy);
        }
        if (trash) trash->Refresh();
      }
    }
  }
  m_bImporting = false;
  if (frameWasEnabled) EnableWindow(frame, TRUE);
  if (m_nEdition == 2 || m_nEdition == 7 || m_nEdition == 9) {
    book->m_nFolderSize = 0;
    book->UpdateFolderSize();
  }
  UpdateControls();
  RepaintSummary();
  if (m_wndBookFrame.hwnd()) InvalidateRect(m_wndBookFrame.hwnd(), nullptr, FALSE);
  SaveBook();
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  const int now = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  if (now > 0) {
    SendMessageW(list, LB_SETCURSEL, std::min(place, now - 1), 0);
    SetFocus(list);
  }
  InvalidateRect(list, nullptr, TRUE);
  UpdateControls();
  PostMessageW(hwnd(), WM_VIEW_REFRESH, 0, 0);
  if (hadNoPhotos) PostMessageW(hwnd(), WM_VIEW_REFIT_BOOK, 0, 0);
  // The workers walk the folder again, over the new photos, at the next tick.
  if (CTnCreator* creator = TheApp()->ThumbnailCreator()) creator->Stop();
  PostMessageW(hwnd(), WM_VIEW_SHOW_SELECTED, 0, 0);
  if (hint && now > 0) PostMessageW(hwnd(), WM_VIEW_TEXT_HINT, 0, 0);
  ReportLeftOut(hwnd(), leftOut);
  // A close asked for while the photos came in is carried out now.
  if (m_bCloseAfterImport && frame) {
    m_bCloseAfterImport = false;
    PostMessageW(frame, WM_CLOSE, 0, 0);
  }
}

void CChildView::OnDropFiles(HDROP drop) {
  CBookWnd* book = TheBookWnd();
  std::vector<std::wstring> dropped;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0 || length > kMaxDroppedPath) continue;
    std::wstring path(length + 1, L'\0');
    path.resize(DragQueryFileW(drop, i, path.data(), length + 1));
    dropped.push_back(path);
  }
  POINT at = {};
  DragQueryPoint(drop, &at);
  DragFinish(drop);
  if (dropped.size() == 1 && count == 1) {
    std::wstring ext, bookExt = m_nEdition == 2 || m_nEdition == 9 ? L".q7rampart"
                                : m_nEdition == 7                    ? L".q7ozk"
                                                                     : L".q7folio";
    GetPathExt(dropped[0], ext);
    if (SamePath(ext, bookExt)) return;
    if (book && IsSoundFile(dropped[0])) book->m_strBgmPath = dropped[0];
  }
  std::vector<std::wstring> media;
  GetMediaExtensions(media);
  FileList files;
  for (const std::wstring& path : dropped) {
    std::vector<std::wstring> found;
    if (PathExists(path) == kPathFile) found.push_back(path);
    else if (!ListFolder(path, found, true, false)) continue;
    FilterImageFiles(found, &media);
    files.insert(files.end(), found.begin(), found.end());
  }
  if (files.empty()) return;
  // Before the list entry under the cursor, else at the end.
  int insertAt = -1;
  HWND list = List();
  POINT inList = at;
  MapWindowPoints(hwnd(), list, &inList, 1);
  const int entries = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < entries; ++i) {
    RECT r;
    if (SendMessageW(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)) != LB_ERR && PtInRect(&r, inList)) {
      insertAt = i;
      break;
    }
  }
  ImportFiles(files, insertAt);
}

namespace {

// Where the added photos go: before the selected entry (0) or at the end (1).
class CSelPosDlg : public CChoiceDlg {
 public:
  CSelPosDlg() : CChoiceDlg(IDD_SEL_POS_JA, IDD_SEL_POS_EN, {IDC_INSERT_AT_FOCUS, IDC_ADD_AT_END}) {}
};

}  // namespace

void CChildView::OnAddImages() {
  const bool japanese = IsJapaneseSystem();
  const wchar_t* filter = japanese ? L"JPEGファイル (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0全てのファイル (*.*)\0*.*\0\0"
                                   : L"Jpeg Files (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0All Files (*.*)\0*.*\0\0";
  std::vector<wchar_t> buffer(32768, L'\0');
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = hwnd();
  ofn.lpstrFilter = filter;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = DWORD(buffer.size());
  ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return;
  // One file: its full path; several: the folder, then the names.
  FileList files;
  std::wstring first = buffer.data();
  const wchar_t* name = buffer.data() + first.size() + 1;
  if (!*name) files.push_back(first);
  for (; *name; name += wcslen(name) + 1) files.push_back(JoinPath(first, name));
  int insertAt = -1;
  const int sel = Selection();
  if (SendMessageW(List(), LB_GETCOUNT, 0, 0) > 0 && sel >= 0) {
    CSelPosDlg dialog;
    if (dialog.DoModal(hwnd()) != IDOK) return;
    if (dialog.m_nChoice == 0) insertAt = sel;
  }
  ImportFiles(files, insertAt);
}
