// The one rule for file names that come from stored bytes (book data files,
// book files, clipboard blocks, update cabinets), before they become paths.
#pragma once

#include <cstddef>
#include <string>

// The longest name one folder entry may have.
constexpr size_t kMaxFileNameUnits = 255;

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 and COM or LPT with a
// superscript 1, 2 or 3, in any case, with or without an extension or
// trailing blanks: opening one reaches a device, not a file (reading CON
// would wait for the keyboard).
bool IsDeviceName(const std::u16string& name);

// True when `name` is one plain file name that stays inside the folder it
// is joined to and reaches the file it says: not empty, at most
// kMaxFileNameUnits units, no separator, drive or stream colon, control
// character, DEL or one of * ? " < > |, not ending in a dot or a blank
// (Windows drops them, so "a." would reach "a"; this also refuses "." and
// ".."), and no device name.
bool IsSafeFileName(const std::u16string& name);

// The part of a stored path after its last '\' or '/' when that is a safe
// file name; empty otherwise.
std::u16string SafeFileNameOf(const std::u16string& path);

// A file name made from free text (a book's title, to propose a name to save
// under): characters a name cannot hold become "_", the text is cut to
// `maxUnits` (room left for an extension to come), trailing dots and blanks
// go and a device name gets a leading "_", so that a non-empty result is a
// safe file name (IsSafeFileName). Empty when nothing of the text is left.
std::u16string FileNameFromText(const std::u16string& text, size_t maxUnits = kMaxFileNameUnits);
