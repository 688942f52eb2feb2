// Separating one book into two new book folders at a spread, and combining
// two books into one new folder. The source books stay as they are; the
// objects beyond a source book's spreads are left out of the new books (the
// caller deletes their files once the new books are in place:
// DeleteAddFilesBeyondSpreads).
#pragma once

#include <string>

class CBook;

// `split` is the first spread of the second book. 1 done, 0 failed.
int SeparateBookData(CBook& book, int split, const std::wstring& folder1, const std::wstring& folder2);
// 1 done, 0 failed, -1 cancelled.
int CombineBookData(CBook& book1, CBook& book2, const std::wstring& folder);
