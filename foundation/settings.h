// The settings store: values addressed by section and key, kept either in the
// application's registry profile (HKCU\Software\<registry key>\<application
// name>\<section>) or, in portable mode, in "reg.ini" beside the program.
// Every call names its back-end; a program keeps that choice for its whole run.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// The application profile. Editor and manager meet in one key, so both must
// set the same registry key ("Brambleworx") and the edition's title.
void SetProfileRegistryKey(const std::wstring& registryKey, const std::wstring& applicationName);
std::wstring GetProfileKeyPath();  // "Software\<registry key>\<application name>"

UINT GetAppProfileInt(const wchar_t* section, const wchar_t* key, int defaultValue);
bool WriteAppProfileInt(const wchar_t* section, const wchar_t* key, int value);
std::wstring GetAppProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue);
bool WriteAppProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* value);  // null deletes
// On success `data` is a new[] array the caller frees with delete[].
bool GetAppProfileBinary(const wchar_t* section, const wchar_t* key, BYTE*& data, UINT& size);
bool WriteAppProfileBinary(const wchar_t* section, const wchar_t* key, const BYTE* data, UINT size);

// The two back-ends behind one flag.
bool WriteProfileIntEx(const wchar_t* section, const wchar_t* key, int value, bool useRegIni);
bool WriteProfileBinaryEx(const wchar_t* section, const wchar_t* key, const BYTE* data, UINT size, bool useRegIni);
int GetProfileIntEx(const wchar_t* section, const wchar_t* key, int defaultValue, bool useRegIni);
// reg.ini always answers true (an absent key gives size 0 and an empty array).
bool GetProfileBinaryEx(const wchar_t* section, const wchar_t* key, BYTE*& data, UINT& size, bool useRegIni);
// A string that must survive a power cut (a setting that names where the
// library is): true only once it is on the disk. The registry key is flushed;
// reg.ini is changed in a copy beside it that then replaces it. When the
// flush fails the value before is put back and the result is false. Null
// deletes (an absent value counts as deleted). One step of the user-file seam.
bool WriteProfileStringDurable(const wchar_t* section, const wchar_t* key, const wchar_t* value, bool useRegIni);
// The editor reads "app"/"bkstitle"; the manager passes "svr" as the key.
void GetProfileBksTitle(std::wstring& out, bool useRegIni, const wchar_t* key = L"bkstitle");

// The portable settings file: GetModuleFolder() + "reg.ini" unless changed.
std::wstring GetRegIniPath();
void SetRegIniPath(const std::wstring& path);
