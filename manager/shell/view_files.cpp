// Files given to the main view (dropped or opened with the program): book
// files and bookshelf files imported.
#include "manager/shell/child_view.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "framework/clipboard.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/storage/app_link.h"
#include "manager/storage/book_file_reader.h"
#include "manager/storage/file_streams.h"
#include "manager/storage/portable/bookshelf_file.h"
#include "resources/manager_ids.h"
#include "resources/manager_notices_ids.h"
#include "resources/manager_shell_ids.h"

namespace {

constexpr size_t kMaxDroppedFiles = 10000;

}  // namespace

bool CChildView::IsBookshelfFile(const std::wstring& path) const {
  // A file the link's server holds is not opened here.
  if (IsAppServerPath(path)) return false;
  if (!HasBookshelfFileExtension(path, TheApp()->m_nEdition)) return false;
  InputFile in(path);
  uint8_t magic[kBookshelfMagicSize];
  return in.IsOpen() && in.Read(magic, sizeof magic) == sizeof magic && HasBookshelfMagic(magic, sizeof magic);
}

bool CChildView::ImportIfBookFile(const std::wstring& path) {
  std::vector<uint8_t> header(65536, 0);
  if (IsAppServerPath(path) || !IdentifyBookFile(path, TheApp()->m_nEdition, header.data())) return false;
  DetachLists();
  // A book needs a shelf to go into: without one, one is made, named after
  // the file; when that fails the user is told why nothing came in.
  if (m_store->CurrentShelf() < 0) {
    std::wstring name, title;
    GetPathFileName(path, name);
    GetPathWithoutExt(name, title);
    if (!m_store->AddShelf(title.substr(0, 99))) {
      RefreshShelfList();
      RefreshBookList();
      ShowMessageBox(hwnd(), LoadStringPair(IDS_FOLDER_CREATE_FAILED_JA, IDS_FOLDER_CREATE_FAILED_EN), MB_ICONSTOP);
      return true;
    }
  }
  m_store->ImportBookFile(header.data(), path);
  RefreshShelfList();
  RefreshBookList();
  return true;
}

void CChildView::ImportShelfFile(const std::wstring& path) {
  DetachLists();
  m_store->ImportShelfFile(path);
  RefreshShelfList();
  RefreshBookList();
}

void CChildView::OnDropFiles(HDROP drop) {
  std::vector<std::wstring> files;
  for (const std::wstring& path : TakeDroppedFiles(drop, 512)) {
    if (files.size() >= kMaxDroppedFiles) break;
    if (PathExists(path) == kPathFolder) {
      std::vector<std::wstring> inside;
      ListFolder(path, inside, true, false);
      for (const std::wstring& f : inside)
        if (files.size() < kMaxDroppedFiles) files.push_back(f);
    } else {
      files.push_back(path);
    }
  }
  int imported = 0;
  for (const std::wstring& file : files) {
    if (m_store->CurrentShelf() >= 0 && ImportIfBookFile(file)) ++imported;
    if (IsBookshelfFile(file)) {
      ImportShelfFile(file);
      ++imported;
    }
  }
  if (!files.empty() && imported == 0 && IsJapaneseSystem()) {
    CShelfwrightApp* app = TheApp();
    ShowMessageBox(hwnd(),
                   FormatText(LoadResourceString(IDS_CANNOT_DROP_HERE_JA).c_str(), app->m_strImageWord.c_str(),
                              app->m_strBookWord.c_str(), app->m_strImageWord.c_str()),
                   MB_ICONINFORMATION);
  }
}
