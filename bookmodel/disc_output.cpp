/*
 * Supports making a copy of a book and handing it to the disc writer. A destination comes from
 * ChooseEmptyFolder or MakeTempFolder, CCopyTarget fills it and remembers its entries so that
 * Discard can undo a failed copy, and the spread functions render the pages into it. RunDiscscribe
 * then starts the writer and waits, and its exit code goes through DiscWriterResultText to become
 * a message. Texts are loaded as Japanese and English pairs, and the notices and questions go
 * through the book prompts.
 */
#include "bookmodel/disc_output.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "bookmodel/book.h"
#include "bookmodel/book_prompts.h"
#include "bookmodel/page_render.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/user_files.h"
#include "resources/disc_output_ids.h"

namespace {

// Discscribe's error codes with the Japanese id of their text (the English
// one follows it).
struct CodeText {
  uint32_t code;
  UINT japaneseId;
};
// Searched from the top by exact code, so the order of rows is free. The English text is loaded
// from japaneseId + 1, so a new row needs two consecutive string ids.
constexpr CodeText kCodeTexts[] = {
    {0x8004020Bu, 13830},
    {0x80040223u, 13832},
    {0x8004021Fu, 13834},
    {0x80040220u, 13836},
    {0x80040216u, 13850},
    {0x80040217u, 13852},
    {0x80040219u, 13854},
    {0x8004021Bu, 13856},
    {0x80040227u, 13860},
    {0x80040228u, 13862},
    {0x80040229u, 13864},
    {0x8004022Au, 13866},
    {0x8004022Bu, 13868},
    {0x00040201u, 13870},
    {0x8004022Du, 13872},
    {0x00040200u, 13874},
    {0x8004020Cu, 13876},
    {0x8004020Du, 13878},
    {0x8004020Eu, 13880},
    {0x8004020Fu, 13882},
    {0x80040210u, 13884},
    {0x80040211u, 13886},
    {0x80040212u, 13888},
    {0x80040213u, 13890},
    {0x80040214u, 13892},
    {0x80040215u, 13894},
    {0x8004021Du, 13896},
    {0x8004021Eu, 13898},
    {0xC0AA0002u, 13900},
    {0xC0AA0003u, 13902},
    {0x00AA0004u, 13904},
    {0x00AA0005u, 13906},
    {0x00AA0006u, 13908},
    {0x00AA0200u, 13910},
    {0xC0AA0201u, 13912},
    {0xC0AA0202u, 13914},
    {0xC0AA0203u, 13916},
    {0xC0AA0204u, 13918},
    {0xC0AA0205u, 13920},
    {0xC0AA0206u, 13922},
    {0xC0AA0207u, 13924},
    {0xC0AA0208u, 13926},
    {0xC0AA0209u, 13928},
    {0xC0AA020Au, 13930},
    {0xC0AA020Bu, 13932},
    {0xC0AA020Cu, 13934},
    {0xC0AA020Du, 13936},
    {0xC0AA020Eu, 13938},
    {0xC0AA020Fu, 13940},
    {0xC0AA0210u, 13942},
    {0xC0AA0211u, 13944},
    {0xC0AA02FFu, 13946},
    {0xC0AA0300u, 13948},
    {0xC0AA0301u, 13950},
    {0xC0AA0400u, 13952},
    {0xC0AA0401u, 13954},
    {0xC0AA0402u, 13956},
    {0xC0AA0403u, 13958},
    {0xC0AA0404u, 13960},
    {0xC0AA0405u, 13962},
    {0xC0AA0406u, 13964},
    {0xC0AA0407u, 13966},
    {0xC0AA0408u, 13968},
    {0xC0AA0500u, 13970},
    {0xC0AA0501u, 13972},
    {0xC0AA0502u, 13974},
    {0xC0AA0503u, 13976},
    {0xC0AA0504u, 13978},
    {0xC0AA0505u, 13980},
    {0xC0AA0506u, 13982},
    {0xC0AA0507u, 13984},
    {0xC0AA0508u, 13986},
    {0xC0AA0509u, 13988},
    {0xC0AA050Au, 13990},
    {0xC0AA050Bu, 13992},
    {0xC0AA050Cu, 13994},
    {0xC0AA050Du, 13996},
    {0xC0AA050Eu, 13998},
    {0xC0AA050Fu, 14000},
    {0xC0AA0600u, 14002},
    {0xC0AA0601u, 14004},
    {0xC0AA0602u, 14006},
    {0xC0AA0603u, 14008},
    {0xC0AA0604u, 14010},
    {0xC0AA0606u, 14012},
    {0xC0AA0607u, 14014},
    {0xC0AA0609u, 14016},
    {0xC0AA060Au, 14018},
    {0xC0AA060Du, 14020},
    {0xC0AA060Eu, 14022},
    {0xC0AA060Fu, 14024},
    {0xC0AA0610u, 14026},
    {0x80AA0900u, 14028},
    {0x80AA0901u, 14030},
    {0x80AA0902u, 14032},
    {0x80AA0903u, 14034},
    {0x80AA0904u, 14036},
    {0x80AA0905u, 14038},
    {0x80AA0906u, 14040},
    {0x80AA0907u, 14042},
    {0x80AA0908u, 14044},
    {0xC0AA0909u, 14046},
    {0xC0AA090Au, 14048},
    {0xC0AA090Bu, 14050},
};
// Guards against a lost or doubled row; adding a row means raising this number too.
static_assert(std::size(kCodeTexts) == 104);

// From here on the plain name means this function and hides the struct of the same name, which
// then has to be written "struct CodeText".
std::wstring CodeText(uint32_t code) {
  for (const auto& row : kCodeTexts)
    if (row.code == code) return LoadStringPair(row.japaneseId, row.japaneseId + 1);
  return LoadStringPair(IDS_UNKNOWN_DISC_ERROR_JA, IDS_UNKNOWN_DISC_ERROR_EN);
}

// A directory that is a reparse point counts as an entry itself. FolderHoldsFiles therefore does
// not walk into junctions, which could lead out of the tree or back into it.
bool IsLinkOrFileEntry(const WIN32_FIND_DATAW& fd) {
  return !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

std::wstring DiscWriterResultText(int code, UINT* icon) {
  UINT kind = MB_ICONINFORMATION;
  std::wstring text;
  switch (code) {
    // The text stays empty, which ReportDiscWriterResult takes as the sign to show nothing.
    case kDiscNothingToReport: break;
    case kDiscWritten: text = LoadStringPair(IDS_DONE_JA, IDS_DONE_EN); break;
    case kDiscNoRecorder: text = LoadStringPair(IDS_NO_RECORDER_JA, IDS_NO_RECORDER_EN); break;
    case kDiscNotBlank: text = LoadStringPair(IDS_DISC_NOT_BLANK_JA, IDS_DISC_NOT_BLANK_EN); break;
    default: {
      // Each code text ends in "(%X)": the whole text shows the code in hexadecimal.
      const std::wstring format =
          LoadStringPair(IDS_DISC_ERROR_JA, IDS_DISC_ERROR_EN) + L"\n" + CodeText(uint32_t(code));
      // The code is the only argument, so the joined format may hold no conversion besides that
      // one.
      text = FormatText(format.c_str(), unsigned(code));
      kind = MB_ICONERROR;
    }
  }
  if (icon) *icon = kind;
  return text;
}

void ReportDiscWriterResult(int code, HWND owner) {
  UINT icon = 0;
  const std::wstring text = DiscWriterResultText(code, &icon);
  if (!text.empty()) TellUser(owner, text, MB_OK | icon);
}

// The shift drops the partial kilobyte first: 1,572,864 bytes give 1536 and then 1.5, while 1023
// bytes give 0.
double DiscMegabytes(uint64_t bytes) { return double(int64_t(bytes >> 10)) / 1024.0; }

bool AskDiscSize(HWND owner, const std::wstring& folder) {
  uint64_t bytes = 0;
  CountFolderFiles(folder, bytes, nullptr, true);
  const std::wstring format = LoadStringPair(IDS_DISC_SIZE_JA, IDS_DISC_SIZE_EN);
  return AskUser(owner, FormatText(format.c_str(), DiscMegabytes(bytes)), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

// Goes depth first and stops at the first hit. The result can be assigned rather than accumulated
// because the loop ends as soon as it is true.
bool FolderHoldsFiles(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(JoinPath(folder, L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    // Entering "." would recurse without end. The continue still runs the loop condition, which
    // fetches the next entry.
    if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) continue;
    found = IsLinkOrFileEntry(fd) || FolderHoldsFiles(JoinPath(folder, fd.cFileName));
  } while (!found && FindNextFileW(find, &fd));
  FindClose(find);
  return found;
}

// The caller's folder is written only on success; after a cancel it keeps its old value.
bool ChooseEmptyFolder(HWND owner, std::wstring& folder) {
  const std::wstring title = LoadStringPair(IDS_CHOOSE_DESTINATION_JA, IDS_CHOOSE_DESTINATION_EN);
  for (;;) {
    std::wstring chosen;
    if (!ChooseFolder(chosen, title) || chosen.empty()) return false;
    if (FolderHoldsFiles(chosen)) {
      TellUser(owner, LoadStringPair(IDS_SELECT_EMPTY_FOLDER_JA, IDS_SELECT_EMPTY_FOLDER_EN), MB_OK | MB_ICONINFORMATION);
      continue;
    }
    // A drive root keeps its backslash: "D:" alone names the drive's current folder.
    while (!IsDriveRoot(chosen) && chosen.size() > 1 && chosen.back() == L'\\') chosen.pop_back();
    folder = chosen;
    return true;
  }
}

bool MakeTempFolder(std::wstring& folder) {
  std::wstring path;
  MakeTempFileName(path, L".tmp");
  // CreateDirectoryW fails when the name already exists, so success means the folder is new and
  // holds nothing of anyone else's.
  if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
  folder = path;
  return true;
}

std::wstring DiscscribeCommandLine(const std::wstring& programFolder, const std::wstring& folder) {
  // The program path is quoted too: a program folder with blanks ("Program
  // Files") must not be split into another program's name.
  return L"\"" + JoinPath(programFolder, L"Discscribe.exe") + L"\" \"" + folder + L"\"";
}

int RunDiscscribe(const std::wstring& programFolder, const std::wstring& folder) {
  bool started = false;
  const int code = ExecuteAndWaitEx(DiscscribeCommandLine(programFolder, folder), started);
  // The exit code counts only if the process ran; otherwise the failure needs a code that cannot
  // be mistaken for one of the writer's small results.
  if (started) return code;
  // Both values are failure HRESULTs, negative as int (a missing file is 0x80070002), and neither
  // is in kCodeTexts, so the user sees the unknown-error text with the code.
  return PathExists(JoinPath(programFolder, L"Discscribe.exe")) == kPathFile ? int(E_FAIL)
                                                                    : int(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

bool ExportSpreadImages(CBook* book, const std::wstring& folder) {
  if (!book) return false;
  const int count = book->GetSpreadCount();
  // Opened as not cancellable, which is why the result of SetPos is ignored below.
  const auto progress = OpenBookProgress(GetDesktopWindow(), count, false);
  for (int i = 0; i < count; ++i) {
    _RENDERINFO info;
    info.profile = &book->m_profile;
    info.index = i;
    // Final output keeps the renderer from using a picture already in "scache", so each spread is
    // drawn afresh.
    info.finalOutput = 1;
    info.quality = 1;
    // RenderPageImage hands over ownership of the image; the unique_ptr frees it on the early
    // return as well.
    std::unique_ptr<CImg> page(RenderPageImage(&info, book));
    // Names count from zero, "00000000.jpg" being the first spread, and must match what
    // DrawPrerendered looks up. Pages saved before a failure stay in the folder.
    if (!page || !page->SaveAsJpeg(JoinPath(folder, FormatText(L"%08d.jpg", i)))) return false;
    progress->SetPos(i + 1);
  }
  return true;
}

bool WriteSpreadCache(CBook* book, const std::wstring& folder) {
  // Only the last path component is created, so the parent folder must already exist.
  if (PathExists(folder) != kPathFolder && !CreateDirectoryW(folder.c_str(), nullptr)) return false;
  return ExportSpreadImages(book, folder);
}

std::wstring CCopyTarget::Path(const std::wstring& relative) const { return JoinPath(m_strFolder, relative); }

void CCopyTarget::Made(const std::wstring& relative) {
  // Only the first path component is kept: "scache\00000000.jpg" is noted as "scache". Without a
  // backslash find returns npos and substr takes the whole name.
  const std::wstring top = relative.substr(0, relative.find(L'\\'));
  if (std::find(m_made.begin(), m_made.end(), top) == m_made.end()) m_made.push_back(top);
}

bool CCopyTarget::MakeFolder(const std::wstring& relative) {
  const std::wstring path = Path(relative);
  // A folder that already exists is accepted and recorded like a new one, so Discard removes it
  // with its contents. The target must therefore start without files of the user's.
  if (!CreateDirectoryW(path.c_str(), nullptr) && PathExists(path) != kPathFolder) return false;
  Made(relative);
  return true;
}

bool CCopyTarget::CopyIn(const std::wstring& source, const std::wstring& name, bool optional) {
  // A missing optional source succeeds without being recorded, as nothing was put in the target.
  if (optional && PathExists(source) != kPathFile) return true;
  if (!CopyUserFile(source, Path(name), false)) return false;
  // Recorded only after the copy succeeded, so that Discard never lists a name this copy did not
  // write.
  Made(name);
  return true;
}

bool CCopyTarget::WriteFile(const std::wstring& name, const void* data, size_t size) {
  if (!WriteFileData(Path(name), data, size)) return false;
  Made(name);
  return true;
}

// Only what this copy made goes: a part that cannot be removed is a copy,
// never the user's only file.
void CCopyTarget::Discard() {
  if (m_bOwnFolder) {
    DeleteFolder(m_strFolder);
  } else {
    for (const std::wstring& entry : m_made) DeleteFolder(Path(entry));
    RemoveUserFolder(m_strFolder);  // only when nothing else is in it
  }
  // A second Discard then finds no entries left to delete.
  m_made.clear();
}
