/*
 * Keeps named values under a section in one of two stores, with a flag on the call choosing
 * between the registry of the current user and an ini file. The registry calls build the key's
 * path from two shared strings, open the section, do their work and close it again, so no handle
 * outlives a call. Those strings must be set before the first access, or the path ends in an empty
 * application name. The ini calls ask for the file's path each time, and the writers among them
 * see to the byte-order mark first. Only the durable string write flushes; the plain writers leave
 * that to the system.
 */
#include "foundation/settings.h"

#include <memory>
#include <vector>

#include "foundation/paths.h"
#include "foundation/portable/reg_ini_hex.h"
#include "foundation/user_files.h"

namespace {

std::wstring g_registryKey = L"Brambleworx";
std::wstring g_applicationName;
// Empty means the default path, which GetRegIniPath works out anew on each call.
std::wstring g_regIniPath;

std::wstring SectionKeyPath(const wchar_t* section) { return GetProfileKeyPath() + L"\\" + section; }

// With `create` a missing section is made and opened for reading and writing. Without it the key
// is opened for reading only and a missing section gives null, which the readers turn into their
// default or false. The caller closes the key.
HKEY OpenSection(const wchar_t* section, bool create) {
  HKEY key = nullptr;
  std::wstring path = SectionKeyPath(section);
  LONG rc = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                     &key, nullptr)
                   : RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

// Private-profile files are written in the ANSI code page unless they start
// with a byte-order mark; a UTF-16LE mark keeps every text intact. A mark that
// cannot be written leaves no file: the write that follows fails too and its
// caller learns it.
void EnsureUnicodeIni(const std::wstring& path) {
  // A path that already exists is left alone, so an older ANSI file keeps its contents and its
  // encoding.
  if (PathExists(path) != kPathMissing) return;
  static const unsigned char kBom[] = {0xFF, 0xFE};
  WriteFileData(path, kBom, sizeof kBom);
}

// `capacity` counts characters with the terminator: a longer value is cut to capacity - 1. An
// absent key gives an empty string, so the caller cannot tell it from an empty value.
std::wstring ReadIniString(const wchar_t* section, const wchar_t* key, size_t capacity) {
  std::vector<wchar_t> buf(capacity, L'\0');
  DWORD n = GetPrivateProfileStringW(section, key, L"", buf.data(), DWORD(capacity), GetRegIniPath().c_str());
  return std::wstring(buf.data(), n);
}

// Remembers the value's type and bytes, writes or deletes, then flushes. The old bytes are kept
// raw so that a value of another type than REG_SZ can be put back unchanged.
bool WriteRegistryStringFlushed(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  HKEY hkey = OpenSection(section, true);
  if (!hkey) return false;
  DWORD type = 0, size = 0;
  // The first query asks only for type and size. A value of zero bytes needs no second query and
  // still counts as present.
  bool had = RegQueryValueExW(hkey, key, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
  std::vector<BYTE> before(size);
  if (had && size) had = RegQueryValueExW(hkey, key, nullptr, &type, before.data(), &size) == ERROR_SUCCESS;
  // The size is in bytes and includes the terminator: "abc" is stored as (3 + 1) * 2 = 8 bytes.
  // Deleting an absent value would report an error, so that case is answered as success without a
  // call.
  LONG rc = value ? RegSetValueExW(hkey, key, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                   DWORD((wcslen(value) + 1) * sizeof(wchar_t)))
                  : (had ? RegDeleteValueW(hkey, key) : ERROR_SUCCESS);
  const bool flushed = rc == ERROR_SUCCESS && RegFlushKey(hkey) == ERROR_SUCCESS;
  if (rc == ERROR_SUCCESS && !flushed) {
    // Not on the disk: the value before stays the one this run reads too, so
    // that the caller's undo matches what the next start finds. When even
    // that fails this run reads the new value, which may still reach the
    // disk: the write has failed all the same, and the caller that reads the
    // value back learns which one stands.
    const LONG back = had ? RegSetValueExW(hkey, key, 0, type, before.data(), size) : RegDeleteValueW(hkey, key);
    // Registry functions return their error instead of setting the thread's last error, so it is
    // passed on here.
    if (back != ERROR_SUCCESS) SetLastError(DWORD(back));
  }
  RegCloseKey(hkey);
  return flushed;
}

// Works on a copy next to the settings file: copy, change, flush, then rename over the original.
// Until the rename the original is untouched, so a failure at an earlier step costs only the copy.
bool WriteIniStringReplaced(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  const std::wstring ini = GetRegIniPath(), beside = ini + L".new";
  DeleteFileW(beside.c_str());  // what an earlier end left: only ever a copy
  // An existing file is copied so that its other settings survive the replacement. Otherwise the
  // copy starts as a new file holding just the mark, and the check after the comma tells whether
  // that worked.
  bool ok = PathExists(ini) == kPathFile ? CopyFileW(ini.c_str(), beside.c_str(), FALSE) != 0
                                         : (EnsureUnicodeIni(beside), PathExists(beside) == kPathFile);
  ok = ok && WritePrivateProfileStringW(section, key, value, beside.c_str()) != 0;
  if (ok) {
    // The profile functions give no handle to flush, so the file is opened again. FlushFileBuffers
    // needs write access, hence GENERIC_WRITE although nothing is written here.
    HANDLE file = CreateFileW(beside.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ok = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  ok = ok && MoveUserFile(beside, ini, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(beside.c_str());  // the settings file stays as it was
  return ok;
}

}  // namespace

void SetProfileRegistryKey(const std::wstring& registryKey, const std::wstring& applicationName) {
  g_registryKey = registryKey;
  g_applicationName = applicationName;
}

std::wstring GetProfileKeyPath() { return L"Software\\" + g_registryKey + L"\\" + g_applicationName; }

// Anything but a REG_DWORD of four bytes gives the default, for example a text "5". A stored -1
// comes back as 4294967295; GetProfileIntEx casts it to -1 again.
UINT GetAppProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue) {
  HKEY hkey = OpenSection(section, false);
  if (!hkey) return UINT(defaultValue);
  DWORD value = 0, type = 0, size = sizeof value;
  LONG rc = RegQueryValueExW(hkey, key, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(hkey);
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : UINT(defaultValue);
}

bool WriteAppProfileInt(const wchar_t* section, const wchar_t* key, int value) {
  HKEY hkey = OpenSection(section, true);
  if (!hkey) return false;
  DWORD v = DWORD(value);
  LONG rc = RegSetValueExW(hkey, key, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(hkey);
  return rc == ERROR_SUCCESS;
}

std::wstring GetAppProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue) {
  std::wstring fallback = defaultValue ? defaultValue : L"";
  HKEY hkey = OpenSection(section, false);
  if (!hkey) return fallback;
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExW(hkey, key, nullptr, &type, nullptr, &size);
  std::wstring value;
  if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // The size is in bytes, and one zero character is added behind it. The text "ab" stored
    // without a terminator has 4 bytes, so the buffer gets 4 / 2 + 1 = 3 characters and the last
    // stays zero.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 1, L'\0');
    DWORD got = DWORD(buf.size() * sizeof(wchar_t));
    rc = RegQueryValueExW(hkey, key, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
    value = buf.data();  // registry strings need not carry their terminator
  } else {
    // A value of another type is treated like an absent one and gives the fallback. REG_EXPAND_SZ
    // is accepted, but its variables are returned unexpanded.
    rc = ERROR_FILE_NOT_FOUND;
  }
  RegCloseKey(hkey);
  return rc == ERROR_SUCCESS ? value : fallback;
}

bool WriteAppProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  HKEY hkey = OpenSection(section, true);
  if (!hkey) return false;
  LONG rc = value ? RegSetValueExW(hkey, key, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                   DWORD((wcslen(value) + 1) * sizeof(wchar_t)))
                  : RegDeleteValueW(hkey, key);
  RegCloseKey(hkey);
  return rc == ERROR_SUCCESS;
}

bool GetAppProfileBinary(const wchar_t* section, const wchar_t* key, BYTE*& data, UINT& size) {
  // Cleared first, so that every failure leaves a null pointer and size 0.
  data = nullptr;
  size = 0;
  HKEY hkey = OpenSection(section, false);
  if (!hkey) return false;
  DWORD type = 0, length = 0;
  LONG rc = RegQueryValueExW(hkey, key, nullptr, &type, nullptr, &length);
  if (rc == ERROR_SUCCESS && type == REG_BINARY) {
    // At least one byte is allocated, so a present but empty value gives a non-null array with
    // size 0. The pointer is released to the caller only after the second query succeeds.
    std::unique_ptr<BYTE[]> buf(new BYTE[length ? length : 1]);
    rc = RegQueryValueExW(hkey, key, nullptr, &type, buf.get(), &length);
    if (rc == ERROR_SUCCESS) {
      data = buf.release();
      size = length;
    }
  } else {
    rc = ERROR_FILE_NOT_FOUND;
  }
  RegCloseKey(hkey);
  return rc == ERROR_SUCCESS;
}

bool WriteAppProfileBinary(const wchar_t* section, const wchar_t* key, const BYTE* data, UINT size) {
  HKEY hkey = OpenSection(section, true);
  if (!hkey) return false;
  LONG rc = RegSetValueExW(hkey, key, 0, REG_BINARY, data, size);
  RegCloseKey(hkey);
  return rc == ERROR_SUCCESS;
}

std::wstring GetRegIniPath() {
  if (!g_regIniPath.empty()) return g_regIniPath;
  std::wstring folder;
  GetModuleFolder(folder);
  // No separator is added: the folder has to end in one already.
  return folder + L"reg.ini";
}

void SetRegIniPath(const std::wstring& path) { g_regIniPath = path; }

bool WriteProfileIntEx(const wchar_t* section, const wchar_t* key, int value, bool useRegIni) {
  if (!useRegIni) return WriteAppProfileInt(section, key, value);
  std::wstring ini = GetRegIniPath();
  EnsureUnicodeIni(ini);
  return WritePrivateProfileStringW(section, key, std::to_wstring(value).c_str(), ini.c_str()) != 0;
}

bool WriteProfileBinaryEx(const wchar_t* section, const wchar_t* key, const BYTE* data, UINT size, bool useRegIni) {
  if (!useRegIni) return WriteAppProfileBinary(section, key, data, size);
  std::wstring ini = GetRegIniPath();
  EnsureUnicodeIni(ini);
  std::u16string hex = EncodeHexPairs(data, size);
  // wchar_t has 16 bits on Windows, so the units are copied one to one between the two string
  // types, here and in GetProfileBinaryEx.
  std::wstring text(hex.begin(), hex.end());
  return WritePrivateProfileStringW(section, key, text.c_str(), ini.c_str()) != 0;
}

int GetProfileIntEx(const wchar_t* section, const wchar_t* key, int defaultValue, bool useRegIni) {
  if (!useRegIni) return int(GetAppProfileInt(section, key, defaultValue));
  return int(GetPrivateProfileIntW(section, key, defaultValue, GetRegIniPath().c_str()));
}

bool GetProfileBinaryEx(const wchar_t* section, const wchar_t* key, BYTE*& data, UINT& size, bool useRegIni) {
  if (!useRegIni) return GetAppProfileBinary(section, key, data, size);
  // At most 524287 characters are read; longer text is cut before it is decoded.
  std::wstring text = ReadIniString(section, key, 524288);
  std::vector<uint8_t> bytes = DecodeHexPairs(std::u16string(text.begin(), text.end()));
  // An array is allocated even for an absent key, so the caller has one to delete[] after every
  // call through reg.ini.
  data = new BYTE[bytes.empty() ? 1 : bytes.size()];
  if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
  size = UINT(bytes.size());
  return true;
}

bool WriteProfileStringDurable(const wchar_t* section, const wchar_t* key, const wchar_t* value, bool useRegIni) {
  return RunSeamStep(FileStep::kSetting, [&] {
    return useRegIni ? WriteIniStringReplaced(section, key, value) : WriteRegistryStringFlushed(section, key, value);
  });
}

void GetProfileBksTitle(std::wstring& out, bool useRegIni, const wchar_t* key) {
  if (!useRegIni)
    out = GetAppProfileString(L"app", key, L"");
  else
    out = ReadIniString(L"app", key, 32768);
}
