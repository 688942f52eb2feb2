// The manager's shelves and the books of the current shelf, with every
// operation that changes their folders, windowless: the main view keeps its
// lists in step with this object and refreshes them after each call.
//
// Invariant after every operation: shelves are "<root>\%08d" 0..n-1 in list
// order, the current shelf's books are "<shelf>\%08d" 0..m-1 in list order,
// and each shelf's book count is its number of book folders. A rename
// sequence that fails is undone; when the undo fails too, the folders are
// compacted and the lists read again from disk.
//
// The shelves are in shelf_store.cpp, the books of the current shelf in
// shelf_store_books.cpp, book and bookshelf files in shelf_store_files.cpp.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "manager/storage/book_entry.h"
#include "manager/storage/shelf.h"

class CRecycleFolder;
class CShelfStore;

// Writes one book as an editable book file (with a new identifier): the book
// model's writer unless a test sets another.
using BookFileWriter = std::function<bool(const std::wstring& path, CBook& book)>;

struct ShelfStoreSettings {
  std::wstring dataRoot;
  std::wstring programFolder;  // with its trailing backslash; holds "Pagewright.bin" and "mlayout"
  int edition = 4;
  bool useRegIni = false;
  CRecycleFolder* recycle = nullptr;  // not owned; null: deletions are for good
  // Starts the editor on the store's selected book and waits; its exit code.
  // The shell's launch (manager/shell/editor_launch.h); empty: none starts.
  std::function<int(CShelfStore& store, bool edit)> runEditor;
};

class CShelfStore {
 public:
  explicit CShelfStore(const ShelfStoreSettings& settings);
  ~CShelfStore();

  // The hover preview's thread is held while the book array changes.
  void SetBookArrayGuard(std::function<void()> suspend, std::function<void()> resume);
  void SetBookFileWriter(BookFileWriter writer) { m_writer = std::move(writer); }
  // "app"/"update0": the first book of each shelf is read once at the first load.
  void SetUpdateFlag(bool set) { m_bUpdateFlag = set; }

  const ShelfStoreSettings& settings() const { return m_settings; }
  // After the data root moved: the next LoadShelves reads the new one.
  void SetDataRoot(const std::wstring& root) { m_settings.dataRoot = root; }
  const std::vector<std::unique_ptr<CBks>>& shelves() const { return m_arrShelves; }
  const std::vector<std::unique_ptr<CBok>>& books() const { return m_arrBooks; }
  int CurrentShelf() const { return m_nCurShelf; }
  int SelectedBook() const { return m_nSelBook; }
  void SelectBook(int i) { m_nSelBook = i >= 0 && i < int(m_arrBooks.size()) ? i : -1; }
  std::wstring ShelfFolder(int shelf) const;
  std::wstring BookFolder(int book) const;  // of the current shelf

  // Shelves.
  void LoadShelves(int rememberedShelf);
  int AddShelf(const std::wstring& title);
  int RenameShelf(int shelf, const std::wstring& title);
  int DuplicateShelf();
  int DeleteShelf();
  int MoveShelf(int from, int to);
  void SelectShelf(int shelf);
  void SaveShelves();
  void ClearShelves();

  // Books of the current shelf.
  void LoadBooks();
  void ClearBooks();
  int AddBook();
  int DuplicateBook(int book);
  int DeleteBook(int book);
  int MoveBookInShelf(int from, int to);
  int MoveBookToShelf(int shelf, int book);
  // Starts the editor on the selected book (settings' runEditor) and waits;
  // its exit code.
  int RunEditorForBook(bool edit);
  void EditSelectedBook();

  // Book and bookshelf files.
  int ImportBookFile(const uint8_t* header, const std::wstring& path);
  int ExportShelfFile(const std::wstring& path);
  int ImportShelfFile(const std::wstring& path);

  // Separating and combining.
  int SeparateBook(int book, int split);
  int CombineBooks(int first, int second);

 private:
  // Moves the item at `from` to `to`, the ones between it moving up or down
  // one place, as a folder moves in its numbered sequence.
  template <class T>
  static void Rotate(std::vector<T>& items, int from, int to) {
    if (from < to)
      std::rotate(items.begin() + from, items.begin() + from + 1, items.begin() + to + 1);
    else
      std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
  }
  void MakeCurrent(int shelf);
  CBok* ReadEntry(int book);
  void AppendBook(std::unique_ptr<CBok> entry);
  void RemoveBookEntry(int book);
  void ReloadShelvesFromDisk(int current);
  void Suspend();
  void Resume();

  ShelfStoreSettings m_settings;
  std::vector<std::unique_ptr<CBks>> m_arrShelves;
  std::vector<std::unique_ptr<CBok>> m_arrBooks;
  int m_nCurShelf = -1;
  int m_nSelBook = -1;
  bool m_bUpdateFlag = false;
  std::function<void()> m_suspend, m_resume;
  BookFileWriter m_writer;
  // The files the books of a bookshelf export hold empty, told once at its end.
  std::vector<std::wstring> m_exportNotFound;
};
