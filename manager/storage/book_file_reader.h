// Book files on disk: identification of every version (and of self-running
// books), and the extraction of an editable book file into a book folder.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// 1 when the file is a book file of the edition. `header` (65536 bytes,
// optional) receives its profile block, zero-filled where the file holds
// none. A "Brambleworx Doduv" file of an unknown version shows the
// unsupported-version message.
int IdentifyBookFile(const std::wstring& path, int edition, uint8_t* header);

// Writes the editable stream of the file into an existing book folder and
// then its data file; 1 only when the whole stream was read. On 0 the folder
// may hold part of the book: the caller removes it. `bookFolder` is where the
// folder will be once complete (empty: `folder` itself), for the paths the
// data file stores. `writeError`, when given, receives the system's code
// when a file or folder of the book could not be written (0: none failed,
// the bytes were no whole book).
int ExtractBookFile(const std::wstring& path, const std::wstring& folder, int edition,
                    const std::wstring& bookFolder = {}, DWORD* writeError = nullptr);

// The file's extension against the edition's book or bookshelf extension.
bool HasBookFileExtension(const std::wstring& path, int edition);
bool HasBookshelfFileExtension(const std::wstring& path, int edition);
