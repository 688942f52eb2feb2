// User-visible texts in Japanese/English pairs and the one way every message
// box is shown (tests redirect it to a recorder).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "framework/system.h"  // IsJapaneseSystem

// The Japanese or the English string of a pair from this program's string table.
std::wstring LoadStringPair(UINT japaneseId, UINT englishId);
std::wstring LoadResourceString(UINT id);

// printf-style formatting into a wide string; "%s" takes a wide string.
std::wstring FormatText(const wchar_t* format, ...);

// The caption of message boxes (the application's title).
void SetMessageBoxCaption(const std::wstring& caption);

int ShowMessageBox(HWND owner, const std::wstring& text, UINT type);

using MessageBoxHook = std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type)>;
// Replaces the system message box (an empty hook restores it).
void SetMessageBoxHook(MessageBoxHook hook);
