/*
 * Brings dates into one comparable form and finds text regardless of case.
 */
#include "editor/shell/photo_search.h"

#include <windows.h>

#include <cwctype>

std::wstring NormalizeDay(const std::wstring& text) {
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  size_t field = 0, i = 0;
  for (; i < text.size() && field < 3; ++i) {
    const wchar_t c = text[i];
    if (c >= L'0' && c <= L'9') {
      if (++digits[field] > (field == 0 ? 4 : 2)) return L"";
      parts[field] = parts[field] * 10 + (c - L'0');
    } else if ((c == L'-' || c == L'/' || c == L':') && field < 2 && digits[field]) {
      ++field;
    } else {
      // Anything after the day is ignored: "2024:3:07 12:00" stops at the space and gives
      // "2024-03-07".
      break;
    }
  }
  // The day is checked against 31 for every month, so "2023-02-31" passes.
  if (field != 2 || digits[0] != 4 || !digits[2] || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31)
    return L"";
  wchar_t day[16];
  swprintf(day, 16, L"%04d-%02d-%02d", parts[0], parts[1], parts[2]);
  return day;
}

bool ContainsNoCase(const std::wstring& text, const std::wstring& part) {
  // An empty search text matches everything.
  if (part.empty()) return true;
  std::wstring a = text, b = part;
  if (!a.empty()) CharLowerBuffW(a.data(), DWORD(a.size()));
  CharLowerBuffW(b.data(), DWORD(b.size()));
  return a.find(b) != std::wstring::npos;
}
