// Every value under a registry key and its subkeys, for checks of what a
// program or a function leaves there.
#pragma once

#include <windows.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>

namespace mtest {

struct RegistryValue {
  DWORD type = 0;
  std::string bytes;  // as stored (a string with its terminator)
  bool operator==(const RegistryValue& o) const { return type == o.type && bytes == o.bytes; }
};

// A string value as the registry stores it: its UTF-16 units and a terminator.
inline RegistryValue StringValue(DWORD type, const std::wstring& text) {
  return {type, std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t))};
}

inline void PrintTo(const RegistryValue& v, std::ostream* os) {
  *os << "type " << v.type << ":";
  for (unsigned char c : v.bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", c);
    *os << hex;
  }
}

// "sub\key|name" -> value, the key `path` itself included; nothing when it
// cannot be opened.
using RegistryTree = std::map<std::wstring, RegistryValue>;

inline void ReadRegistryTree(HKEY parent, const std::wstring& path, RegistryTree& out) {
  HKEY key;
  if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    BYTE data[4096];
    DWORD nameLength = 256, type = 0, size = sizeof data;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    out[path + L"|" + name] = {type, std::string(reinterpret_cast<const char*>(data), size)};
  }
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    ReadRegistryTree(parent, path + L"\\" + name, out);
  }
  RegCloseKey(key);
}

inline RegistryTree ReadRegistryTree(HKEY parent, const std::wstring& path) {
  RegistryTree tree;
  ReadRegistryTree(parent, path, tree);
  return tree;
}

}  // namespace mtest
