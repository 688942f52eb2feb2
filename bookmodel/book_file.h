// Book files written from a book: the editable stream, which carries the
// book's own files, and the web book, a rendered book of finished pages
// limited for the maker's web service.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBook;
class CImg;
struct _BOOKPROFILE;

constexpr int kBookFileEditable = 2;
constexpr int kBookFileWeb = 4;

struct BookFileRequest {
  CBook* book = nullptr;
  int flags = 0;
  // The settings key (in the book's settings store) that names the new file
  // while it is written beside the target, so that the next start removes
  // it should the program end half-way; null records nothing.
  const wchar_t* temporaryKey = nullptr;
  // The same for the web book's folder of page images in the system's
  // temporary folder.
  const wchar_t* pagesFolderKey = nullptr;
  // Given: the files an editable book file holds empty because they were not
  // found are added here, not told, so that a caller writing several books
  // tells them once.
  std::vector<std::wstring>* notFound = nullptr;
};

// A media file drawn on a rendered page: its area in the page's pixels.
struct RenderedMedia {
  RECT rect = {0, 0, 0, 0};
  std::wstring file;
  int mediaKind = 0;
  int showControls = 0;
};

// Renders one page of a book file with `profile`: index -3 the spine, -2 the
// front and -1 the back cover (as one page), 0.. whole spreads; final and at
// quality. Media frames drawn are appended to `media`. Null on failure.
using BookPageRenderer =
    std::function<std::unique_ptr<CImg>(CBook& book, const _BOOKPROFILE& profile, int index,
                                        std::vector<RenderedMedia>& media)>;
// Replaces the page renderer (tests); an empty function restores it.
void SetBookPageRenderer(BookPageRenderer renderer);
// The page renderer of this program (empty where none is built in).
BookPageRenderer DefaultBookPageRenderer();

// Why a book file was not written.
struct BookFileFailure {
  enum Kind { kNone, kWrite, kUnreadable, kTooLarge, kPage };
  Kind kind = kNone;
  DWORD error = 0;    // kWrite: the system's error code
  std::wstring file;  // kUnreadable, kTooLarge: the book's file that could not be carried
};

// Writes the book file. The copy gets a new 20-character id (returned in
// `outBookId`); the book keeps its own. 1 on success, else 0 with nothing
// left at `path` of the new file (an older file there stays as it was) and
// the reason in `failure`; a failure is not shown: callers tell the user.
// An editable file whose book names photos or attached files that are not
// there holds them empty; once it is written the user is told which
// (BookFileNotFoundText, through the book prompts), or the request's
// `notFound` gets them.
int WriteBookFile(std::wstring* outBookId, const std::wstring& path, const BookFileRequest& request,
                  BookFileFailure* failure = nullptr);

// The message that tells a failed book file: the file and the reason.
std::wstring BookFileFailureText(const std::wstring& path, const BookFileFailure& failure);

// The notice of the files a written book file holds empty because they were
// not found: their paths, the first kNotFoundPathsShown of them, then how
// many more, so that the message fits on the screen.
constexpr size_t kNotFoundPathsShown = 15;
std::wstring BookFileNotFoundText(const std::vector<std::wstring>& paths);

// The web book's limits.
constexpr int kWebBookMaxSpreads = 100;
constexpr int kWebBookMaxPageHeight = 768;
constexpr uint64_t kWebBookMaxMusicSize = 5242880;
