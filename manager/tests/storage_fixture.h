// Shared set-up of the manager's storage tests: a data root in a temporary
// folder, a storage environment whose k-th rename can fail, and small books
// that carry a tag file so that a folder's book can be recognised anywhere.
#pragma once

#include <windows.h>
#include <shlobj.h>
#include <winioctl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/portable/layout.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/storage_env.h"
#include "foundation/testing/test_support.h"
#include "foundation/user_files.h"
#include "manager/storage/app_link.h"

namespace mtest {

constexpr wchar_t kTagFile[] = L"tag.txt";

class FaultEnv : public StorageEnv {
 public:
  bool MoveFolder(const std::wstring& from, const std::wstring& to) override {
    ++moves;
    if ((failAt && moves == failAt) || (failFrom && moves >= failFrom)) return false;
    return StorageEnv::MoveFolder(from, to);
  }
  bool CopyOneFile(const std::wstring& from, const std::wstring& to) override {
    ++copies;
    if (failCopyAt && copies == failCopyAt) return false;
    return StorageEnv::CopyOneFile(from, to);
  }
  void LocalTime(SYSTEMTIME& out) override {
    out = {};
    out.wYear = 2024, out.wMonth = 5, out.wDay = 6, out.wHour = 7, out.wMinute = 8, out.wSecond = 9;
  }
  bool KnownFolder(int csidl, std::wstring& out) override {
    auto it = folders.find(csidl);
    if (it == folders.end()) return StorageEnv::KnownFolder(csidl, out);
    out = it->second;
    return true;
  }
  int Random() override { return 4242; }
  // As on a drive without 8.3 names.
  std::wstring ShortPath(const std::wstring& path) override {
    return noShortNames ? path : StorageEnv::ShortPath(path);
  }

  bool noShortNames = false;
  int moves = 0, failAt = 0, failFrom = 0;
  int copies = 0, failCopyAt = 0;
  std::map<int, std::wstring> folders;
};

// Installs the environment for the test's lifetime and a settings key of
// its own.
class StorageTest {
 public:
  StorageTest() {
    SetStorageEnvForTesting(&env);
    SetProfileRegistryKey(L"BrambleworxManagerTest", L"ManagerStorage");
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\BrambleworxManagerTest");
  }
  ~StorageTest() {
    SetStorageEnvForTesting(nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\BrambleworxManagerTest");
  }
  FaultEnv env;
  bwtest::TempDir dir;
};

// While it lives, the n-th write through the foundation's write seam fails
// as on a full disk (0: every write; -1: none, the writes are only counted).
// `staysFull`: every write after it fails too, as on a disk that filled up;
// `error` is the system's code the failures give.
class FullDisk {
 public:
  explicit FullDisk(int failAt = 0, bool staysFull = false, DWORD error = ERROR_DISK_FULL) {
    state() = {0, failAt, staysFull, error};
    SetWriteFileFunctionForTesting(Write);
  }
  ~FullDisk() { SetWriteFileFunctionForTesting(nullptr); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  // The writes so far.
  static int Writes() { return state().writes; }

 private:
  struct State {
    int writes, failAt;
    bool staysFull;
    DWORD error;
  };
  static State& state() {
    static State s;
    return s;
  }
  static BOOL WINAPI Write(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    State& s = state();
    ++s.writes;
    if (s.failAt == 0 || s.writes == s.failAt || (s.staysFull && s.failAt > 0 && s.writes > s.failAt)) {
      if (written) *written = 0;
      SetLastError(s.error);
      return FALSE;
    }
    return WriteFile(file, data, size, written, overlapped);
  }
};

inline std::wstring Numbered(const std::wstring& parent, int n) {
  wchar_t name[16];
  swprintf(name, 16, L"\\%08d", n);
  return parent + name;
}

// Writes a file, making its folder first.
inline bool Put(const std::wstring& path, const std::string& bytes) {
  std::wstring folder;
  GetPathFolder(path, folder);
  CreateFolderPath(folder);
  return bwtest::WriteBytes(path, bytes);
}

// A layout group with `n` photos per spread.
inline int GroupWithPositions(int n) {
  const _LAYOUTGROUP* groups = GetLayoutGroups();
  for (int g = 0; g < kLayoutGroups; ++g)
    if (groups[g].positions == n && groups[g].layouts > 0) return g;
  return 0;
}

inline std::wstring ToW(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A book folder with `photos` photos (one spread per `perSpread` photos,
// layout group perSpread - 1) and a tag file.
inline void MakeBook(const std::wstring& folder, const std::string& tag, int photos = 1, int perSpread = 1,
                     int edition = 4) {
  CreateFolderPath(folder);
  bwtest::WriteBytes(folder + L"\\" + kTagFile, tag);
  CBook book;
  book.m_nEdition = edition;
  book.m_strBookDir = folder;
  book.m_profile.SetOldLayoutCode(255);
  book.m_profile.SetLayoutChoice(uint16_t(GroupWithPositions(perSpread)), 0);
  book.ApplyLayoutToBook();
  for (int i = 0; i < photos; ++i) {
    std::wstring photo = folder + L"\\" + ToW(tag) + L"_" + std::to_wstring(i) + L".jpg";
    bwtest::WriteBytes(photo, tag + "-photo-" + std::to_string(i));
    book.AddImage(photo);
  }
  book.m_profile.SetTitle(std::u16string(tag.begin(), tag.end()));
  SaveBookData(folder, &book);
}

inline std::string TagOf(const std::wstring& folder) { return bwtest::ReadBytes(folder + L"\\" + kTagFile); }

// The tags of the numbered folders of `parent`, in order, as far as they go
// without a gap.
inline std::vector<std::string> TagsIn(const std::wstring& parent) {
  std::vector<std::string> tags;
  for (int i = 0; PathExists(Numbered(parent, i)) == kPathFolder; ++i) tags.push_back(TagOf(Numbered(parent, i)));
  return tags;
}

// Every tag file anywhere under `root`.
inline std::vector<std::string> AllTags(const std::wstring& root) {
  std::vector<std::wstring> files;
  ListFolder(root, files, true, false);
  std::vector<std::string> tags;
  for (const std::wstring& f : files) {
    std::wstring name;
    GetPathFileName(f, name);
    if (name == kTagFile) tags.push_back(bwtest::ReadBytes(f));
  }
  std::sort(tags.begin(), tags.end());
  return tags;
}

// "path=bytes" of every file under `folder`, sorted.
inline std::vector<std::string> FolderSnapshot(const std::wstring& folder) {
  std::vector<std::wstring> files;
  ListFolder(folder, files, true, false);
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const std::wstring& f : files) out.push_back(std::string(f.begin(), f.end()) + "=" + bwtest::ReadBytes(f));
  return out;
}

// The process's local link on the loopback for one test: the server, and
// its client when asked for; both gone at the end.
struct LocalLink {
  explicit LocalLink(bool client) {
    ok = StartAppServer(0, kLinkLoopback) == 0 &&
         (!client || StartAppClient(L"tester", L"127.0.0.1", TheAppServer()->Port()));
  }
  ~LocalLink() {
    StopAppClient();
    StopAppServer();
  }
  bool ok = false;
};

// A drive letter that names no drive here, as an unplugged one ("Q:\\"), or
// empty when every letter is taken.
inline std::wstring MissingDrive() {
  for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter) {
    const std::wstring drive = std::wstring(1, letter) + L":\\";
    if (GetDriveTypeW(drive.c_str()) == DRIVE_NO_ROOT_DIR) return drive;
  }
  return L"";
}

// A drive letter over a folder that can be unplugged and plugged back, as a
// removable drive comes and goes: Wine's mount manager defines the letter
// (its own request, which its configuration tool makes too) and takes it
// away. The letter goes with the object.
class PluggableDrive {
 public:
  explicit PluggableDrive(const std::wstring& folder) : letter_(MissingDrive()) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (char* name = unixName && !letter_.empty() ? unixName(folder.c_str()) : nullptr) {
      unix_ = name;
      HeapFree(GetProcessHeap(), 0, name);
    }
    Plug();
  }
  ~PluggableDrive() { Unplug(); }
  PluggableDrive(const PluggableDrive&) = delete;
  PluggableDrive& operator=(const PluggableDrive&) = delete;
  // "R:\\", empty when no letter or no mount manager could be had.
  std::wstring root() const { return ok_ ? letter_ : L""; }
  void Plug() { ok_ = !unix_.empty() && Define(unix_.c_str()) && GetDriveTypeW(letter_.c_str()) != DRIVE_NO_ROOT_DIR; }
  void Unplug() {
    if (!letter_.empty()) Define(nullptr);
  }

 private:
  // Wine's include/ddk/mountmgr.h.
  struct UnixDrive {
    ULONG size, type, fsType;
    DWORD serial;
    ULONGLONG unixDev;
    WCHAR letter;
    USHORT mountPointOffset, deviceOffset, labelOffset;
  };
  bool Define(const char* unixPath) {
    HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) return false;
    std::vector<char> request(sizeof(UnixDrive) + (unixPath ? strlen(unixPath) + 1 : 0));
    auto* drive = reinterpret_cast<UnixDrive*>(request.data());
    drive->size = ULONG(request.size());
    drive->letter = letter_[0];
    if (unixPath) {
      drive->type = DRIVE_FIXED;
      drive->mountPointOffset = USHORT(sizeof(UnixDrive));
      memcpy(request.data() + sizeof(UnixDrive), unixPath, strlen(unixPath) + 1);
    }
    constexpr DWORD kDefineUnixDrive = CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
    DWORD got = 0;
    const bool ok = DeviceIoControl(manager, kDefineUnixDrive, request.data(), DWORD(request.size()), nullptr, 0, &got,
                                    nullptr) != 0;
    CloseHandle(manager);
    return ok;
  }
  std::wstring letter_;
  std::string unix_;
  bool ok_ = false;
};

}  // namespace mtest
