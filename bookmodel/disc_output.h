// Self-contained copies of books, written to a CD or DVD by Discscribe or
// saved into an empty folder on disk: the steps that the editor's book output
// and the manager's shelf output share. User-interface thread only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CBook;

// Discscribe's exit codes; any other value is an error code of the
// disc-writing interfaces.
constexpr int kDiscWritten = 0;
constexpr int kDiscNothingToReport = -1;
constexpr int kDiscNotBlank = -2;
constexpr int kDiscNoRecorder = -3;

// The message for Discscribe's exit code (empty for -1) and its icon.
std::wstring DiscWriterResultText(int code, UINT* icon = nullptr);
// Shows that message; nothing for -1.
void ReportDiscWriterResult(int code, HWND owner = nullptr);

// The size the user is told before writing: whole kilobytes of the byte
// total, in megabytes. Correct far beyond 4 GB.
double DiscMegabytes(uint64_t bytes);
// The size question over the folder's whole tree (OK / Cancel); true for OK.
bool AskDiscSize(HWND owner, const std::wstring& folder);

// True when a file (or a link) lies anywhere in the tree; empty subfolders
// do not count.
bool FolderHoldsFiles(const std::wstring& folder);
// Asks for the destination folder until the user picks one without files
// (each refusal says so) or cancels. The folder comes without a trailing
// backslash (a drive root keeps it).
bool ChooseEmptyFolder(HWND owner, std::wstring& folder);
// A new empty folder under the system's temporary folder.
bool MakeTempFolder(std::wstring& folder);

// Runs "Discscribe.exe" of the program folder on the folder and waits for
// it. A Discscribe that cannot be started gives a failing code of its own
// (never 0, which would read as written).
std::wstring DiscscribeCommandLine(const std::wstring& programFolder, const std::wstring& folder);
int RunDiscscribe(const std::wstring& programFolder, const std::wstring& folder);

// Renders every spread (final, quality, whole spread) and saves it as
// "<folder>\%08d.jpg", reporting its progress; stops at the first failure.
// True when every spread was saved.
bool ExportSpreadImages(CBook* book, const std::wstring& folder);
// The same into the folder (made when missing): the pre-rendered pages
// ("scache") a copy carries.
bool WriteSpreadCache(CBook* book, const std::wstring& folder);

// The folder a copy is made in and what the copy has put there. A failed
// copy takes away only what it made: a temporary folder of its own goes
// whole, a folder the user chose loses the copy's entries and goes itself
// only when nothing else is left in it.
class CCopyTarget {
 public:
  CCopyTarget(std::wstring folder, bool ownFolder) : m_strFolder(std::move(folder)), m_bOwnFolder(ownFolder) {}
  const std::wstring& folder() const { return m_strFolder; }
  std::wstring Path(const std::wstring& relative) const;
  // A folder of the copy (an existing empty one is taken over).
  bool MakeFolder(const std::wstring& relative);
  // Copies `source` in as `name`, overwriting; with `optional` a missing
  // source is no failure and nothing is copied.
  bool CopyIn(const std::wstring& source, const std::wstring& name, bool optional = false);
  bool WriteFile(const std::wstring& name, const void* data, size_t size);
  void Discard();

 private:
  std::wstring m_strFolder;
  bool m_bOwnFolder;
  std::vector<std::wstring> m_made;  // top-level entries, relative
  void Made(const std::wstring& relative);
};
