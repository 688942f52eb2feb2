/*
 * Looks up the program's string resources by system language, formats text, and shows message
 * boxes through one function that hands over to a hook when one is set.
 */
#include "foundation/messages.h"

#include <cstdarg>
#include <cwchar>

namespace {
std::wstring g_caption;
MessageBoxHook g_hook;
}  // namespace

std::wstring LoadResourceString(UINT id) {
  const wchar_t* text = nullptr;
  // With a zero buffer size LoadString hands out a pointer into the resource.
  int n = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  // Resource strings have no terminating null, so the length must come from LoadStringW.
  return n > 0 && text ? std::wstring(text, size_t(n)) : std::wstring();
}

std::wstring LoadStringPair(UINT japaneseId, UINT englishId) {
  return LoadResourceString(IsJapaneseSystem() ? japaneseId : englishId);
}

std::wstring FormatText(const wchar_t* format, ...) {
  std::wstring out(256, L'\0');
  for (;;) {
    va_list args;
    va_start(args, format);
    // msvcrt's own formatter: "%s" is a wide string in wide functions.
    int n = _vsnwprintf(out.data(), out.size(), format, args);
    va_end(args);
    // A negative count means the text did not fit, and an exact fit leaves no room for the null;
    // both double the buffer and retry.
    if (n >= 0 && size_t(n) < out.size()) {
      out.resize(size_t(n));
      return out;
    }
    // Stops the doubling when formatting fails for another reason than space.
    if (out.size() > (1u << 24)) return std::wstring();
    out.resize(out.size() * 2);
  }
}

void SetMessageBoxCaption(const std::wstring& caption) { g_caption = caption; }

int ShowMessageBox(HWND owner, const std::wstring& text, UINT type) {
  if (g_hook) return g_hook(owner, text, g_caption, type);
  return MessageBoxW(owner, text.c_str(), g_caption.c_str(), type);
}

void SetMessageBoxHook(MessageBoxHook hook) { g_hook = std::move(hook); }
