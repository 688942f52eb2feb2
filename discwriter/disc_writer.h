// Writing one prepared folder to a CD or DVD: the work of Discscribe.
//
// The result is the program's exit code, which the editor and the manager
// turn into a message:
//   0   written
//   -1  OLE could not start, or the recorder choice was cancelled
//   -2  the medium is not ready or not blank, and no other was inserted
//   -3  no recorder (or, with the older interface, no CD-R/CD-RW recorder)
//   any other value: the HRESULT of the call that failed (for example
//   0x80070003 for a folder that does not exist, 0x80040154 where the
//   system has no disc-mastering classes)
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct IDiscRecorder2;
struct IStorage;

constexpr int kDiscWritten = 0;
constexpr int kDiscCancelled = -1;
constexpr int kDiscNotBlank = -2;
constexpr int kDiscNoRecorder = -3;

// The whole run: checks the folder, starts OLE, picks the interface by
// whether "imapi2.dll" loads and writes.
int RunDiscWriter(const std::wstring& folder);

// Image Mastering API version 2: recorder choice, writing, blank-medium prompt.
int BurnFolderImapi2(const std::wstring& folder);
// "Recorder %d: %ws %ws" for every recorder, in the system's order.
HRESULT ListRecorders(std::vector<std::wstring>& list);
// The recorder with the index-th unique id.
HRESULT OpenRecorderByIndex(LONG index, IDiscRecorder2** recorder);
// One write attempt: 0, kDiscNotBlank or the failing HRESULT.
int WriteDiscImapi2(int index, const std::wstring& folder);

// The older interface (CD recorders only).
int BurnFolderImapi1(const std::wstring& folder);
// The IStorage of a file-system folder, through the desktop shell folder.
HRESULT GetFolderStorage(const std::wstring& folder, IStorage** storage);
