// One book of the current shelf: its document read from "<book>\data".
// Every numbered book folder is an entry, so that list position and folder
// number always agree; a folder the manager cannot read is listed as such
// and can only be moved or deleted.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bookmodel/book.h"
#include "foundation/img.h"

enum class BookEntryState {
  kReadable,
  kOldStorage,  // holds "book.dat", the older single-file storage
  kUnreadable,  // "data" refused by the reader
};

constexpr int kCoverSide = 94;

// Renders a book's front cover as one page (a new 24-bit image, or null):
// the page renderer, replaced by tests; an empty function restores it.
using FrontCoverRenderer = std::function<std::unique_ptr<CImg>(CBook& book)>;
void SetFrontCoverRenderer(FrontCoverRenderer renderer);

class CBok {
 public:
  // A new book with the manager's defaults for the edition.
  CBok(int edition, bool useRegIni);
  virtual ~CBok();
  CBok(const CBok&) = delete;
  CBok& operator=(const CBok&) = delete;

  // Reads "<folder>\data" (writing a default one first when it is missing);
  // a book without an identifier gets one and is saved. Sets the state.
  void LoadFromFolder(const std::wstring& dataRoot, const std::wstring& folder);
  bool IsReadable() const { return m_state == BookEntryState::kReadable; }
  // The front cover fitted into 94 x 94 (small covers enlarged), made on the
  // first call and kept; null when it cannot be rendered (tried again on the
  // next call).
  CImg* GetCover();

  std::unique_ptr<CBook> m_pBook;
  std::unique_ptr<CImg> m_pCover;
  BookEntryState m_state = BookEntryState::kReadable;
};

// Gives the book a 20-character identifier when it has none; true when it
// made one.
bool EnsureBookId(CBook& book);
// A new 20-character identifier from [0-9A-Za-z].
std::u16string MakeBookId();

// The new-book defaults of settings section "proto" (absent keys keep the
// book's values).
void ApplyProtoSettings(CBook& book, bool useRegIni);
