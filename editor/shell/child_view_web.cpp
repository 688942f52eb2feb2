// The web book: the book published on the maker's web service as a web book
// file, and the service's page where the user manages the published books.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bookmodel/book_file.h"
#include "editor/shell/child_view.h"
#include "editor/shell/choice_dlg.h"
#include "editor/shell/pagewright_app.h"
#include "editor/viewers/book_wnd.h"
#include "foundation/http.h"
#include "foundation/internet.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/ui/progress_dlg.h"
#include "foundation/user_files.h"
#include "resources/editor_ids.h"

namespace {

constexpr uint64_t kWebBookMaxFileSize = 20971520;
constexpr int kWebBookMaxFileMegabytes = 20;
// The page opens no sooner than this after the upload started.
constexpr DWORD kUploadMinimumMs = 1000;
// The page address with its terminator.
constexpr size_t kPageAddressBytes = 260;
// Reported like a failed transfer: the service answered with no usable page.
constexpr int kUploadUnusableReply = -10;
constexpr char kDoubledExtension[] = ".htmlhtml0";

// Publish the book (0) or open the management page (1).
class CWebBookSelDlg : public CChoiceDlg {
 public:
  CWebBookSelDlg() : CChoiceDlg(IDD_WEB_BOOK_SEL_JA, IDD_WEB_BOOK_SEL_EN, {IDC_WEB_BOOK_CREATE, IDC_WEB_BOOK_MANAGE}) {}
};

// A text of the user record up to its terminator.
std::wstring RecordText(const char16_t* text, size_t units) {
  size_t n = 0;
  while (n < units && text[n]) ++n;
  return std::wstring(text, text + n);
}

// A request to the service: the page, then "action", product, the mail
// address as stored and the encoded name. Formed whole, never cut.
std::wstring ServiceRequest(const wchar_t* japanesePage, const wchar_t* otherPage, const wchar_t* action) {
  const CPagewrightApp* app = TheApp();
  std::wstring name;
  UrlEncode(RecordText(app->m_userInfo.name, kUserInfoTextUnits), name);
  const std::wstring mail = RecordText(app->m_userInfo.mail, kUserInfoTextUnits);
  return MakerWebUrl(FormatText(L"%s?action=%s&product=%s&mail=%s&name=%s",
                                IsJapaneseSystem() ? japanesePage : otherPage, action,
                                app->m_strWebFolder.c_str(), mail.c_str(), name.c_str()));
}

void Notice(HWND owner, const std::wstring& text) { ShowMessageBox(owner, text, MB_OK | MB_ICONINFORMATION); }

bool Confirmed(HWND owner, const std::wstring& text) {
  return ShowMessageBox(owner, text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The temporary book file goes whichever way the upload ends.
class TemporaryBookFile {
 public:
  TemporaryBookFile() { MakeTempFileName(path_, L".tmp"); }
  ~TemporaryBookFile() { Delete(); }
  TemporaryBookFile(const TemporaryBookFile&) = delete;
  TemporaryBookFile& operator=(const TemporaryBookFile&) = delete;
  const std::wstring& path() const { return path_; }
  // Our own file in the temporary folder: one that cannot go holds only a copy.
  void Delete() {
    if (PathExists(path_) != kPathMissing) DeleteFileForce(path_);
  }

 private:
  std::wstring path_;
};

}  // namespace

bool WebBookPageAddress(const char* reply, const std::wstring& host, std::wstring& out) {
  out.clear();
  const std::string path = reply ? reply : "";
  if (path.empty() || path[0] == '/' || path.find("//") != std::string::npos) return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
  // "name:" before the first separator would be a scheme of its own.
  const size_t colon = path.find(':');
  if (colon != std::string::npos && colon < path.find_first_of("/?#")) return false;

  std::string address = "http://";
  for (wchar_t c : host) {
    if (c < 0x21 || c > 0x7E) return false;
    address += char(c);
  }
  address += "/" + path;
  if (address.size() >= kPageAddressBytes) return false;
  const int n = MultiByteToWideChar(CP_THREAD_ACP, 0, address.data(), int(address.size()), nullptr, 0);
  if (n <= 0) return false;
  out.assign(size_t(n), L'\0');
  MultiByteToWideChar(CP_THREAD_ACP, 0, address.data(), int(address.size()), out.data(), n);
  const std::wstring doubled(std::begin(kDoubledExtension), std::end(kDoubledExtension) - 1);
  if (out.size() >= doubled.size() && out.compare(out.size() - doubled.size(), doubled.size(), doubled) == 0)
    out.resize(out.size() - 5);
  return true;
}

void CChildView::OnWebBook() {
  if (!NeedSpreads()) return;
  CWebBookSelDlg dialog;
  if (dialog.DoModal(hwnd()) != IDOK) return;
  if (dialog.m_nChoice == 1) {
    OpenWebBookManagement();
  } else {
    UploadWebBook(hwnd());
  }
}

void CChildView::OpenWebBookManagement() {
  if (!NetworkAlive()) {
    Notice(hwnd(), LoadStringPair(IDS_NO_NETWORK_JA, IDS_NO_NETWORK_EN));
    return;
  }
  if (!TheApp()->m_userInfo.mail[0]) {
    Notice(hwnd(), LoadStringPair(IDS_NO_WEB_BOOK_YET_JA, IDS_NO_WEB_BOOK_YET_EN));
    return;
  }
  if (!Confirmed(hwnd(), LoadStringPair(IDS_ASK_WEB_MANAGEMENT_JA, IDS_ASK_WEB_MANAGEMENT_EN))) return;
  OpenWebAddress(hwnd(), ServiceRequest(L"shelfwright.php", L"shelfwright_e.php", L"list"));
}

void CChildView::UploadWebBook(HWND parent) {
  CBookWnd* book = TheBookWnd();
  if (!book) return;
  CloseMedia();
  if (!NetworkAlive()) {
    Notice(parent, LoadStringPair(IDS_NO_NETWORK_JA, IDS_NO_NETWORK_EN));
    return;
  }
  if (!NeedSpreads()) return;
  const std::wstring ask = LoadStringPair(IDS_ASK_WEB_UPLOAD_JA, IDS_ASK_WEB_UPLOAD_EN);
  if (!Confirmed(parent, FormatText(ask.c_str(), TheApp()->m_strBookWord.c_str()))) return;
  // The web variant keeps the first spreads and lowers the pages; both are asked.
  if (book->GetSpreadCount() > kWebBookMaxSpreads &&
      !Confirmed(parent, LoadStringPair(IDS_WEB_SPREAD_LIMIT_JA, IDS_WEB_SPREAD_LIMIT_EN)))
    return;
  if (book->m_profile.PageHeight() > kWebBookMaxPageHeight &&
      !Confirmed(parent, LoadStringPair(IDS_WEB_HEIGHT_LIMIT_JA, IDS_WEB_HEIGHT_LIMIT_EN)))
    return;
  std::wstring music;
  book->GetBgmPath(music);
  uint64_t musicSize = 0;
  if (!GetFileLength(musicSize, music)) musicSize = 0;
  if (musicSize > kWebBookMaxMusicSize) {
    Notice(parent, LoadStringPair(IDS_WEB_MUSIC_LIMIT_JA, IDS_WEB_MUSIC_LIMIT_EN));
    return;
  }
  if (IsJapaneseSystem() && ShowMessageBox(parent, LoadResourceString(IDS_WEB_SLOW_LINE_JA), MB_YESNO) != IDYES) return;

  book->StopBgm();
  TemporaryBookFile file;
  BookFileRequest request;
  request.book = book;
  request.flags = kBookFileWeb;
  request.pagesFolderKey = kWebPagesFolderKey;
  BookFileFailure failure;
  if (WriteBookFile(nullptr, file.path(), request, &failure) != 1) {
    ShowMessageBox(parent, BookFileFailureText(file.path(), failure), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  uint64_t length = 0;
  GetFileLength(length, file.path());
  if (length > kWebBookMaxFileSize) {
    const std::wstring format = LoadStringPair(IDS_WEB_FILE_LIMIT_JA, IDS_WEB_FILE_LIMIT_EN);
    Notice(parent, FormatText(format.c_str(), double(length) / 1048576.0, kWebBookMaxFileMegabytes));
    return;
  }

  std::vector<char> reply(kUploadReplySize, '\0');
  DWORD started = 0;
  int result = 0;
  {
    CProgressDlg progress(parent, int(length / 1024), false);
    started = GetTickCount();
    result = UploadFileRequest(ServiceRequest(L"upload.php", L"upload_e.php", L"upload"), file.path(), reply.data(),
                               [&progress](int kilobytes) {
                                 progress.SetPos(kilobytes);
                                 return true;
                               });
  }
  file.Delete();
  const std::wstring failed = LoadStringPair(IDS_WEB_TRANSFER_FAILED_JA, IDS_WEB_TRANSFER_FAILED_EN);
  if (result != kUploadOk) {
    Notice(parent, FormatText(failed.c_str(), result));
    return;
  }
  const DWORD elapsed = GetTickCount() - started;
  if (elapsed < kUploadMinimumMs) Sleep(kUploadMinimumMs - elapsed);
  // Only a path on the service's own host is opened in the browser.
  std::wstring address;
  if (!WebBookPageAddress(reply.data(), MakerWebHost(), address)) {
    Notice(parent, FormatText(failed.c_str(), kUploadUnusableReply));
    return;
  }
  OpenWebAddress(parent, address);
}
