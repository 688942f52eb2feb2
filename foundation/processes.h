// Starting and waiting for other programs, keeping windows painted meanwhile,
// facts about the system, file kinds by extension, the edition file, Internet
// shortcuts, showing a file to the user and dragging files out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Starts the command line and waits for the program to end; only paint
// messages reach the caller's windows meanwhile. Returns the exit code as a
// signed value, 0 when the program could not be started.
int ExecuteAndWait(const std::wstring& commandLine);
// The same, telling "not started" apart from an exit code of 0.
int ExecuteAndWaitEx(const std::wstring& commandLine, bool& started);
void PumpMessages();

bool IsWindowsMajor6();
bool IsWindowsMajor7();
bool GetFileVersion(const std::wstring& path, DWORD* ms, DWORD* ls);
void CenterInWorkArea(RECT& rect, SIZE size);
// A zero-terminated copy in the ANSI code page, from malloc; the caller frees it.
char* WideToMultiByte(const std::wstring& text);
int ReadEditionCode(const std::wstring& path);

enum MediaKind : int {
  kMediaNone = 0,
  kMediaPdf = 1,
  kMediaUrl = 2,
  kMediaFlash = 3,
  kMediaWindowsVideo = 4,
  kMediaQuickTime = 5,
};
int GetMediaKind(const std::wstring& path);
void GetMediaExtensions(std::vector<std::wstring>& list);
bool IsSoundFile(const std::wstring& path);
void GetTextFileExt(int edition, std::wstring& out);
int ComparePathNames(const std::wstring& a, const std::wstring& b);

bool GetAssociatedProgram(const std::wstring& ext, std::wstring& out);
bool ViewFile(const std::wstring& path, bool openMedia);
void ReadUrlShortcut(const std::wstring& pathOrUrl, std::wstring& url);

// A data object that serves the files as CF_HDROP; the caller releases it.
IDataObject* CreateFileDropDataObject(const std::vector<std::wstring>& paths);
// Drags the files out of the program (copy only).
void DoDragDropFiles(const std::vector<std::wstring>& paths);

// Files handed to the editor's main view for import (the help window's drop,
// the book folder synchronisation): a heap list of full paths in the lParam;
// the receiver takes it over and deletes it.
constexpr UINT WM_ADD_FILES = WM_USER + 2000;
using FileList = std::vector<std::wstring>;
// Posts the list to `receiver`; when that fails (no receiver, or it is gone)
// the list is deleted here rather than lost. True when posted.
bool PostFileList(HWND receiver, std::unique_ptr<FileList> list);
