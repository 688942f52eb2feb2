// Writes the book data file "data" of a sample book folder through the book
// model, taking the folder's JPEG photos in name order.
//   make_sample_book.exe <book folder> <title> [author]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "foundation/paths.h"

// Lists and sorts the folder, sets up a CBook in memory, adds the photos one by one and saves
// last, so an early failure leaves before SaveBookData. Exit code 2 means too few arguments, 1 a
// failed listing or save.
int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: make_sample_book <book folder> <title> [author]\n");
    return 2;
  }
  std::wstring folder = argv[1];
  std::vector<std::wstring> names;
  if (!ListFolder(folder, names, false, false)) {
    fprintf(stderr, "make_sample_book: cannot list the folder\n");
    return 1;
  }
  // Compares code units, not numbers: "10.jpg" comes before "2.jpg", and "B.jpg" before "a.jpg".
  std::sort(names.begin(), names.end());
  CBook book;
  book.m_bOwnFolder = 1;
  book.m_strBookDir = folder;
  std::wstring title = argv[2], author = argc > 3 ? argv[3] : L"";
  // Copies unit by unit; wchar_t is 16 bits on Windows, so surrogate pairs survive.
  book.m_profile.SetTitle(std::u16string(title.begin(), title.end()));
  book.m_profile.SetAuthor(std::u16string(author.begin(), author.end()));
  book.ApplyLayoutToBook();
  int photos = 0;
  for (const std::wstring& entry : names) {
    std::wstring name;
    GetPathFileName(entry, name);
    std::wstring ext;
    GetPathExt(name, ext);
    // Case is ignored, so ".JPG" passes, but ".jpeg" is skipped.
    if (_wcsicmp(ext.c_str(), L".jpg") != 0) continue;
    photos += book.AddImage(JoinPath(folder, name));
  }
  // Reached even with no matching photo.
  if (!SaveBookData(folder, &book)) {
    fprintf(stderr, "make_sample_book: cannot write the book data file\n");
    return 1;
  }
  printf("make_sample_book: %d photos, %d spreads\n", photos, book.GetSpreadCount());
  return 0;
}
