// The book data file "data" on disk: saving (atomic), loading every version,
// the manager's new-book defaults and the folder synchronisation.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/processes.h"

class CBook;

enum class BookLoadStatus {
  kLoaded,
  kMissing,  // no such file: a new book starts
  kRefused,  // the file exists but cannot be read (magic, version, length)
  kUnreadable,  // the file exists but its bytes could not be read (locked, no memory)
};

// Reads the book data file (a book folder's "data", or the file itself) into
// the book. `list` (optional) receives each photo's full path (LB_ADDSTRING).
// While it reads the windows paint through the program's prompts
// (LetWindowsPaint) and no other message is dispatched. 1 on success, else 0
// with the reason in `status`. Without `firstThumbnail` the first photo's
// picture is not made at once: a list of many books that shows their covers
// (the manager's) would decode one photo per book and keep it.
int LoadBookData(CBook* book, const std::wstring& source, HWND list, BOOL view, BookLoadStatus* status = nullptr,
                 bool firstThumbnail = true);

// Writes the book data file (version 2.0) to a book folder's "data" or to the
// given file path, through the atomic write: a failed save leaves the previous
// file byte-identical, and the folder holds the old file or the new one at
// every moment. An existing file that the reader refuses, or that cannot be
// read, is first copied aside in its folder under a new unique
// "data*.refused" name (unless such a copy already holds it), and the user is
// told where. 1 on success; 0 after the "Error in writing file." message.
int SaveBookData(const std::wstring& target, CBook* book);
// Keeps the existing book data file aside as above, whatever it holds: for a
// book whose load found the file unreadable, so that the book shown (empty)
// never replaces one that reads again by the time it is saved. False, after
// the "Error in writing file." message, when the file cannot be copied.
bool KeepBookDataAside(const std::wstring& target);
// The manager's writer: with `applyDefaults` the stored new-book defaults
// ("app"/"pisettings2") are copied into the profile first.
int SaveBookData(const std::wstring& target, CBook* book, BOOL applyDefaults);

// Files of attached objects whose spread is gone are not written by a save,
// and go once the new file no longer names them (or the new books of a
// separate or combine are in place); none while the book's spreads come
// from a built-in layout standing in for its unread own, where they may be
// on spreads of its own.
void DeleteAddFilesBeyondSpreads(const CBook& book);

// Files the folder synchronisation posts for import (PostFileList).
constexpr UINT WM_BOOK_ADD_FILES = WM_ADD_FILES;
using BookFileList = FileList;

// After a book folder is loaded: files the book neither lists (photos and
// their information files, covers, music, attached files) nor can use go to
// the trash, cache images of no photo are deleted, and photos and media
// files that the book does not hold are posted to `view` (when given) and
// returned. With no image extensions given no file is removed.
bool SyncBookFolder(HWND view, const std::wstring& bookFolder, CBook& book,
                    const std::vector<std::wstring>& imageExtensions, BookFileList* posted = nullptr);

// Whether a file name is a book data file kept aside by SaveBookData.
bool IsKeptBookDataName(const std::wstring& name);
// The identifier stored in the folder's data file (empty when it has none).
// False when there is no data file or it cannot be read.
bool ReadStoredBookId(const std::wstring& folder, std::u16string& id);

// Rich-text measure for attached ".rtf" files: the bounding box of the laid
// out text at the profile's zoom. Set by the program that has the rich-text
// layout; without it rich text is not attached.
using RichTextMeasure = std::function<bool(const std::wstring& path, int zoom, RECT* bounds)>;
void SetRichTextMeasure(RichTextMeasure measure);

// Case-insensitive extension test against a list like ".jpg".
bool IsExtensionIn(const std::wstring& path, const std::vector<std::wstring>& extensions);
