// Blank entries of the photo list: a name "null" and digits, no extension, in
// the book folder, where no such file lies (the list shows an empty frame).
#pragma once

#include <string>

// "null" followed by one or more decimal digits and nothing else ("null3",
// not "nullarbor.jpg", "null", "null3.jpg").
bool IsBlankEntryName(const std::u16string& name);
