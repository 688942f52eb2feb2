// Rows of the shelf and book lists as plain owner-drawn list boxes: number,
// title and count of a shelf; number, cover, title and properties of a book.
#pragma once

#include <windows.h>

class CShelfStore;

constexpr int kPlainShelfRowHeight = 22;
constexpr int kPlainBookRowHeight = 100;

void DrawPlainShelfRow(const DRAWITEMSTRUCT& item, CShelfStore& store, HFONT font);
void DrawPlainBookRow(const DRAWITEMSTRUCT& item, CShelfStore& store, HFONT font);
