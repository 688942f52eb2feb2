// Photos out of the book: saved into a folder, carried to another editor
// through the image clipboard, shown as slideshows.
#include <windows.h>

#include <cwchar>
#include <new>
#include <set>
#include <utility>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "editor/shell/child_view.h"
#include "editor/shell/choice_dlg.h"
#include "editor/shell/pagewright_app.h"
#include "editor/shell/photo_out.h"
#include "bookmodel/portable/blank_names.h"
#include "editor/shell/portable/image_clip_block.h"
#include "editor/viewers/book_wnd.h"
#include "editor/shell/tn_dlg.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/user_files.h"
#include "foundation/wide_text.h"
#include "framework/clipboard.h"
#include "resources/disc_output_ids.h"
#include "resources/editor_ids.h"
#include "resources/photo_out_ids.h"

namespace {

PhotoChooser& Chooser() {
  static PhotoChooser chooser;
  return chooser;
}


uint64_t TimeValue(const FILETIME& t) { return uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime; }
FILETIME FileTime(uint64_t v) { return FILETIME{DWORD(v), DWORD(v >> 32)}; }

// The choice of what to save: the selected photo (0), photos chosen in the
// browser (1) or all of them (2). Choosing needs the browser.
class CSelSaveDlg : public CChoiceDlg {
 public:
  CSelSaveDlg() : CChoiceDlg(IDD_SEL_SAVE_JA, IDD_SEL_SAVE_EN, {IDC_SAVE_SELECTED, IDC_SAVE_CHOSEN, IDC_SAVE_ALL}) {}

 protected:
};

// Copy (1), paste (2) or nothing (0). Copying needs the browser.
class CClipBoardDlg : public CDialog {
 public:
  CClipBoardDlg() : CDialog(DialogTemplate(IDD_CLIPBOARD_JA, IDD_CLIPBOARD_EN)) {}

 protected:
  bool OnInitDialog() override {
    CenterOnOwner();
    return true;
  }
  bool OnCommand(UINT id, UINT code, HWND control) override {
    if (id == IDC_CLIPBOARD_COPY || id == IDC_CLIPBOARD_PASTE) {
      EndDialog(id == IDC_CLIPBOARD_COPY ? 1 : 2);
      return true;
    }
    if (id == IDCANCEL) {
      EndDialog(0);
      return true;
    }
    return CDialog::OnCommand(id, code, control);
  }
};

// A blank entry: "null<digits>" in the book folder, where no such file lies.
bool IsBlankEntry(const std::wstring& bookFolder, const std::wstring& path) {
  std::wstring folder, name;
  GetPathFolder(path, folder);
  GetPathFileName(path, name);
  return IsBlankEntryName(ToU16(name)) && _wcsicmp(JoinPath(folder, L"").c_str(), JoinPath(bookFolder, L"").c_str()) == 0 &&
         PathExists(path) == 0;
}

// Copies beside the target first, so that a failed copy leaves a file the
// user already had there as it was.
bool CopyReplacing(const std::wstring& source, const std::wstring& target) {
  std::wstring part = target + L".part";
  MakeUniquePath(part);
  if (!CopyUserFile(source, part, true)) return false;
  if (MoveUserFile(part, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  // A part that cannot go is a whole copy of the photo under a name of its
  // own ("*.part", made unique): it replaces nothing of the user's, and the
  // caller tells the user that the photo was not saved there.
  DeleteFileForce(part);
  return false;
}

// Reads one file for the clipboard: false (left out) when it is missing,
// empty or its times cannot be read.
struct ClipSource {
  std::wstring path;
  ClipFileTimes times;
  uint64_t size = 0;
  bool Probe() {
    FILETIME c, a, w;
    if (PathExists(path) != kPathFile || !GetFileLength(size, path) || size == 0 || size > UINT32_MAX ||
        !GetFileTimes(path, &c, &a, &w))
      return false;
    times = {TimeValue(c), TimeValue(a), TimeValue(w)};
    return true;
  }
};

bool WriteClipFile(const std::wstring& path, const uint8_t* block, const ClipFilePart& part) {
  if (!WriteFileData(path, block + part.offset, part.size)) return false;
  const FILETIME c = FileTime(part.times.created), a = FileTime(part.times.accessed), w = FileTime(part.times.written);
  SetFileTimes(path, &c, &a, &w);
  return true;
}

}  // namespace

void SetPhotoChooser(PhotoChooser chooser) { Chooser() = std::move(chooser); }

static_assert(kChooseToCopy == kTnChooseCopy && kChooseToSave == kTnChooseSave);

bool CChildView::ChoosePhotos(int mode, std::vector<int32_t>& chosen) {
  if (Chooser()) return Chooser()(hwnd(), mode, Selection(), chosen);
  CBookWnd* book = TheBookWnd();
  if (!book) return false;
  auto photos = [book] {
    std::vector<std::wstring> paths(size_t(book->GetImageCount()));
    for (int i = 0; i < int(paths.size()); ++i) book->GetImageInfo(i, &paths[i], nullptr, nullptr);
    return paths;
  };
  const std::vector<std::wstring> before = photos();
  PhotoOrder order;
  const bool chose = RunThumbnailBrowser(mode, Selection(), &order) == IDOK;
  // The save mode also deletes and reorders photos: the book is laid out
  // and saved again, whichever way the browser closed.
  if (photos() != before) AfterDelete();
  if (!chose) return false;
  chosen = std::move(order);
  return true;
}

// Save images (319).

void CChildView::OnSaveImages() {
  CBookWnd* book = TheBookWnd();
  if (!book || !NeedSpreads()) return;
  CSelSaveDlg dialog;
  if (dialog.DoModal(hwnd()) != IDOK) return;
  CloseMedia();
  std::vector<int32_t> indices;
  switch (dialog.m_nChoice) {
    case 0:
      if (!NeedSelection()) return;
      indices.push_back(Selection());
      break;
    case 1:
      if (!ChoosePhotos(kChooseToSave, indices)) return;
      break;
    default:
      for (int i = 0; i < book->GetImageCount(); ++i) indices.push_back(i);
      break;
  }
  if (!indices.empty()) SaveImagesToFolder(indices);
}

bool CChildView::SaveImagesToFolder(const std::vector<int32_t>& indices) {
  CBookWnd* book = TheBookWnd();
  if (!book) return false;
  std::wstring folder;
  for (;;) {
    if (!BrowseForFolder(folder, LoadStringPair(IDS_CHOOSE_DESTINATION_JA, IDS_CHOOSE_DESTINATION_EN))) return false;
    std::vector<std::wstring> present;
    ListFolder(folder, present, true, false);
    if (present.empty() || ShowMessageBox(hwnd(), LoadStringPair(IDS_ASK_SAVE_INTO_FULL_JA, IDS_ASK_SAVE_INTO_FULL_EN),
                                          MB_YESNO | MB_ICONQUESTION) == IDYES)
      break;
  }
  const std::wstring bookFolder = BookFolder();
  // Files already in the folder are replaced, as the question said; two
  // chosen photos of one name both arrive, the second under a free name.
  std::set<std::wstring> written;
  for (int32_t index : indices) {
    std::wstring path, name;
    if (!book->GetImageInfo(index, &path, nullptr, nullptr) || IsBlankEntry(bookFolder, path) ||
        PathExists(path) != kPathFile)
      continue;
    GetPathFileName(path, name);
    std::wstring target = JoinPath(folder, name);
    std::wstring key = target;
    CharUpperW(key.data());
    if (written.count(key)) {
      MakeUniquePath(target);
      key = target;
      CharUpperW(key.data());
    }
    if (!CopyReplacing(path, target)) {
      ShowCopyError(path, target);
      return false;
    }
    written.insert(key);
  }
  return true;
}

// The image clipboard (318).

void CChildView::OnImageClipboard() {
  CClipBoardDlg dialog;
  switch (dialog.DoModal(hwnd())) {
    case 1: CopyImagesToClipboard(); break;
    case 2: PasteImagesFromClipboard(); break;
    default: break;
  }
}

void CChildView::CopyImagesToClipboard() {
  CBookWnd* book = TheBookWnd();
  std::vector<int32_t> indices;
  if (!book || !ChoosePhotos(kChooseToCopy, indices)) return;
  if (indices.empty()) {
    ShowMessageBox(hwnd(), LoadStringPair(IDS_NO_SELECTION_JA, IDS_NO_SELECTION_EN), MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::wstring infoExt;
  GetTextFileExt(m_nEdition, infoExt);
  bool ok = true;
  std::vector<uint8_t> block;
  try {
    std::vector<std::pair<ClipSource, ClipSource>> sources;
    uint64_t total = 0;
    for (int32_t index : indices) {
      ClipSource photo, info;
      if (!book->GetImageInfo(index, &photo.path, &info.path, nullptr) || !photo.Probe()) continue;
      if (info.path.empty() || !info.Probe()) info = ClipSource{};
      total += kClipHeaderSize + photo.size + 4 + (info.size ? kClipHeaderSize - 4 + info.size : 0);
      sources.emplace_back(photo, info);
    }
    if (total > SIZE_MAX / 2) throw std::bad_alloc();
    block.reserve(size_t(total));
    for (auto& [photo, info] : sources) {
      std::vector<uint8_t> photoBytes(size_t(photo.size)), infoBytes(size_t(info.size));
      if (!ReadFileData(photo.path, photoBytes.data(), photoBytes.size()) ||
          (info.size && !ReadFileData(info.path, infoBytes.data(), infoBytes.size()))) {
        ok = false;
        break;
      }
      std::wstring photoName, infoName;
      GetPathFileName(photo.path, photoName);
      GetPathFileName(info.path, infoName);
      ClipFileIn photoIn{ToU16(photoName), photo.times, photoBytes.data(), photoBytes.size()};
      ClipFileIn infoIn{ToU16(infoName), info.times, infoBytes.data(), infoBytes.size()};
      AppendImageClipRecord(block, photoIn, info.size ? &infoIn : nullptr);
    }
  } catch (const std::bad_alloc&) {
    // A block too large for this process's memory is a failed copy.
    ok = false;
  }
  if (ok) {
    CClipboard clipboard(hwnd());
    ok = clipboard.IsOpen() && TheApp()->m_cfImages && !block.empty() && clipboard.Empty() &&
         clipboard.Put(TheApp()->m_cfImages, block.data(), block.size());
  }
  if (ok)
    ShowMessageBox(hwnd(), LoadStringPair(IDS_CLIP_COPIED_JA, IDS_CLIP_COPIED_EN), MB_OK | MB_ICONINFORMATION);
  else
    ShowMessageBox(hwnd(), LoadStringPair(IDS_CLIP_COPY_FAILED_JA, IDS_CLIP_COPY_FAILED_EN), MB_OK | MB_ICONERROR);
}

void CChildView::PasteImagesFromClipboard() {
  const UINT format = TheApp()->m_cfImages;
  std::vector<uint8_t> block;
  {
    CClipboard clipboard(hwnd());
    if (!clipboard.IsOpen()) return;
    bool tooLarge = false;
    try {
      if (format && CClipboard::Has(format)) clipboard.Get(format, block);
    } catch (const std::bad_alloc&) {
      tooLarge = true;
    }
    if (tooLarge) {
      ShowMessageBox(hwnd(), LoadStringPair(IDS_CLIP_COPY_FAILED_JA, IDS_CLIP_COPY_FAILED_EN), MB_OK | MB_ICONERROR);
      return;
    }
  }
  if (block.empty()) {
    ShowMessageBox(hwnd(), LoadStringPair(IDS_CLIP_EMPTY_JA, IDS_CLIP_EMPTY_EN), MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::wstring temp;
  MakeTempFileName(temp, L".tmp");
  if (!CreateDirectoryW(temp.c_str(), nullptr)) {
    ShowMessageBox(hwnd(), LoadStringPair(IDS_FOLDER_CREATE_FAILED_JA, IDS_FOLDER_CREATE_FAILED_EN),
                   MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Every name is a plain file name by now and lands in the fresh folder;
  // two photos of one name keep both, each side file follows its photo's name.
  const ClipReadResult read = ReadImageClipBlock(block.data(), block.size());
  FileList files;
  std::wstring notWritten;
  DWORD error = 0;
  for (const ClipRecord& record : read.records) {
    std::wstring target = JoinPath(temp, ToWide(record.photo.name));
    MakeUniquePath(target);
    if (!WriteClipFile(target, block.data(), record.photo)) {
      error = GetLastError();
      notWritten = target;
      break;
    }
    files.push_back(target);
    if (!record.hasSide) continue;
    std::wstring side = target, sideExt;
    GetPathExt(ToWide(record.side.name), sideExt);
    ReplacePathExt(sideExt, side);
    if (PathExists(side)) continue;
    if (!WriteClipFile(side, block.data(), record.side) && notWritten.empty()) {
      error = GetLastError();
      notWritten = side;
    }
  }
  std::vector<uint8_t>().swap(block);
  // What could be written is still added; the user learns what was not.
  if (!notWritten.empty()) ShowWriteError(hwnd(), notWritten, error);
  if (!files.empty()) ImportFiles(files, Selection());
  DeleteFolder(temp);  // our own folder: the import copied what it took
}

// Slideshows (480).

CSlideshowSelDlg::CSlideshowSelDlg(int* kind)
    : CDialog(DialogTemplate(IDD_SLIDESHOW_SEL_JA, IDD_SLIDESHOW_SEL_EN)), m_pnKind(kind) {}

bool CSlideshowSelDlg::OnInitDialog() {
  SetChecked(*m_pnKind != 0 ? IDC_SLIDESHOW_BOOK : IDC_SLIDESHOW_IMAGES, true);
  CenterOnOwner();
  return true;
}

void CSlideshowSelDlg::OnOK() {
  *m_pnKind = IsChecked(IDC_SLIDESHOW_IMAGES) ? 0 : 1;
  EndDialog(IDOK);
}

std::wstring BookSlideshowCommandLine(const std::wstring& programFolder, const std::wstring& bookFolder,
                                      int startSpread) {
  // Quoted: with a blank in the install folder the system would otherwise
  // try "C:\Program.exe" and the like first.
  return L"\"" + JoinPath(programFolder, L"Pagewright.bin") + L"\" \"" + JoinPath(bookFolder, kBookDataFileName) +
         L"\" nobanner ss " + FormatText(L"sp=%d", startSpread);
}

void CChildView::OnSlideshow() {
  CBookWnd* book = TheBookWnd();
  if (!book || !NeedSpreads()) return;
  int kind = 0;
  CSlideshowSelDlg dialog(&kind);
  if (dialog.DoModal(hwnd()) != IDOK) return;
  if (kind == 1) {
    LaunchBookSlideshow();
    return;
  }
  const int sel = Selection();
  if (!RunImageSlideshow(sel < 0 ? 0 : sel))
    ShowMessageBox(hwnd(), LoadStringPair(IDS_SLIDESHOW_UNAVAILABLE_JA, IDS_SLIDESHOW_UNAVAILABLE_EN),
                   MB_OK | MB_ICONINFORMATION);
}

int CChildView::LaunchBookSlideshow() {
  CBookWnd* book = TheBookWnd();
  if (!book) return 1;
  CloseMedia();
  if (book->hwnd()) SendMessageW(book->hwnd(), WM_BOOK_CLOSE_MEDIA, 0, 0);
  const int start = book->m_bFrontCover ? -2 : book->m_bBackCover ? -1 : book->m_nCurSpread;
  SaveBook();
  std::wstring programFolder;
  GetPathFolder(TheApp()->m_strProgramPath, programFolder);
  HWND frame = GetParent(hwnd());
  ShowWindow(frame, SW_MINIMIZE);
  ExecuteAndWait(BookSlideshowCommandLine(programFolder, BookFolder(), start));
  ShowWindow(frame, SW_RESTORE);
  return 1;
}
