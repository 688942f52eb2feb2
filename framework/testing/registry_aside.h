// A registry key of the current user kept aside while a test or benchmark
// runs a program that writes it, and given back afterwards: the key is
// copied to a backup key and deleted, and at the end whatever the run left
// is deleted and the copy put back.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

class RegistryKeyAside {
 public:
  RegistryKeyAside(std::wstring key, std::wstring backup) : key_(std::move(key)), backup_(std::move(backup)) {
    RegDeleteTreeW(HKEY_CURRENT_USER, backup_.c_str());
    HKEY live;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_READ, &live) == ERROR_SUCCESS) {
      HKEY copy;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, backup_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &copy,
                          nullptr) == ERROR_SUCCESS) {
        had_ = RegCopyTreeW(live, nullptr, copy) == ERROR_SUCCESS;
        RegCloseKey(copy);
      }
      RegCloseKey(live);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
  }
  ~RegistryKeyAside() {
    RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
    if (had_) {
      HKEY live, copy;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &live, nullptr) ==
          ERROR_SUCCESS) {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, backup_.c_str(), 0, KEY_READ, &copy) == ERROR_SUCCESS) {
          RegCopyTreeW(copy, nullptr, live);
          RegCloseKey(copy);
        }
        RegCloseKey(live);
      }
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, backup_.c_str());
  }
  RegistryKeyAside(const RegistryKeyAside&) = delete;
  RegistryKeyAside& operator=(const RegistryKeyAside&) = delete;

 private:
  std::wstring key_, backup_;
  bool had_ = false;
};
