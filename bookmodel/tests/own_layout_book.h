// A book whose spreads come from its own "layout.2", one photo to a spread,
// with objects beyond the spreads its built-in layout gives; and that layout
// made unreadable for a while (a later version's file, or held locked), for
// tests that nothing beyond the built-in spreads is lost meanwhile.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"
#include "foundation/wide_text.h"

namespace bwtest {

constexpr char kAttachedBytes[] = "%PDF-1.4 the attached file";

// Makes the book (its folder, layout choice and photos already set up by the
// caller) use a layout of one photo to a spread from its own "layout.2", and
// gives it clip art on spread 3, a link on 4, a shape and an attached PDF
// ("add\doc.pdf") on 5. False when a file cannot be written.
inline bool UseOwnLayoutWithObjects(CBook& book) {
  if (!book.SaveLayout({CFramePos{0, 0, {500, 500, 9500, 9500}, {}}})) return false;
  book.m_profile.SetUsesUserLayout(true);
  book.ApplyLayoutToBook();
  book.AddSpca(3, 30050, 0);
  book.AddUrlSplink(RECT{10, 10, 100, 60}, 4, L"https://example.com/");
  auto shape = std::make_unique<_SPSHAPE>();
  shape->spread = 5;
  shape->box = {1000, 1000, 3000, 3000};
  book.m_arrShapes.push_back(std::move(shape));
  const std::wstring attached = JoinPath(book.GetAddFolder(), L"doc.pdf");
  if (!CreateFolderPath(book.GetAddFolder()) || !WriteBytes(attached, kAttachedBytes)) return false;
  auto add = std::make_unique<_SPADD>();
  add->spread = 5;
  add->rect = {1000, 1000, 3000, 3000};
  add->path = ToU16(attached);
  book.m_arrAddFiles.push_back(std::move(add));
  return true;
}

// What the book's object arrays hold, by kind and spread, in their order.
inline std::vector<std::string> ObjectsOf(const CBook& book) {
  std::vector<std::string> objects;
  for (const auto& r : book.m_arrClipArts) objects.push_back("clip art " + std::to_string(r->spread));
  for (const auto& r : book.m_arrLinks) objects.push_back("link " + std::to_string(r->spread));
  for (const auto& r : book.m_arrShapes) objects.push_back("shape " + std::to_string(r->spread));
  for (const auto& r : book.m_arrAddFiles) objects.push_back("attached " + std::to_string(r->spread));
  return objects;
}
inline const std::vector<std::string> kOwnLayoutObjects = {"clip art 3", "link 4", "shape 5", "attached 5"};

// The ways a layout cannot be read: a later version's file (told "not
// supported") and one held locked (not told).
struct UnreadableLayoutCase {
  const char* what;
  bool locked;  // else a later version's file
};
inline constexpr UnreadableLayoutCase kUnreadableLayouts[] = {{"a later version's layout", false},
                                                              {"a locked layout", true}};

// The book folder's "layout.2" unreadable while it lives: held without
// sharing, or replaced by a later version's file; then as it was again.
class UnreadableLayout {
 public:
  UnreadableLayout(const std::wstring& bookFolder, bool locked)
      : m_path(JoinPath(bookFolder, L"layout.2")), m_bytes(ReadBytes(m_path)) {
    if (locked)
      m_held = CreateFileW(m_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    else
      m_written = WriteBytes(m_path, "Brambleworx LayoutFile V9.9" + std::string(64, '\0'));
  }
  ~UnreadableLayout() {
    if (m_held != INVALID_HANDLE_VALUE) CloseHandle(m_held);
    if (m_written) WriteBytes(m_path, m_bytes);
  }
  UnreadableLayout(const UnreadableLayout&) = delete;
  UnreadableLayout& operator=(const UnreadableLayout&) = delete;
  bool made() const { return m_held != INVALID_HANDLE_VALUE || m_written; }

 private:
  std::wstring m_path;
  std::string m_bytes;
  HANDLE m_held = INVALID_HANDLE_VALUE;
  bool m_written = false;
};

}  // namespace bwtest
