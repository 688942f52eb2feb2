#include "manager/shell/file_association.h"

#include "foundation/messages.h"

namespace {

// Closes a key when it goes.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Opens the key for writing, creating it when it is missing.
bool OpenOrCreate(HKEY parent, const std::wstring& name, Key& key) {
  if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_WRITE, key.out()) == ERROR_SUCCESS) return true;
  return RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.out(),
                         nullptr) == ERROR_SUCCESS;
}

// The default value with its terminating null character.
bool SetDefault(HKEY key, DWORD type, const std::wstring& text) {
  return RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

bool DeleteRegistryTree(HKEY parent, const std::wstring& subkey) {
  if (subkey.empty()) return false;  // never the parent itself
  HKEY key = nullptr;
  if (RegOpenKeyExW(parent, subkey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  bool ok = true;
  // Always the first subkey: the indices shift as subkeys go.
  for (;;) {
    wchar_t name[256];
    DWORD length = DWORD(std::size(name));
    LONG status = RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || !DeleteRegistryTree(key, name)) {
      ok = false;
      break;
    }
  }
  RegCloseKey(key);
  return ok && RegDeleteKeyW(parent, subkey.c_str()) == ERROR_SUCCESS;
}

bool RegisterFileType(const std::wstring& extension, const std::wstring& program, int iconIndex) {
  if (extension.empty()) return false;
  const std::wstring className = extension + L"file";
  {
    Key ext;
    if (!OpenOrCreate(HKEY_CLASSES_ROOT, L"." + extension, ext)) return false;
    if (!SetDefault(ext.get(), REG_SZ, className)) return false;
  }
  // A class key that is not there yet cannot be deleted; that is no failure.
  DeleteRegistryTree(HKEY_CLASSES_ROOT, className);
  Key classKey, shell, open, command, icon;
  if (!OpenOrCreate(HKEY_CLASSES_ROOT, className, classKey)) return false;
  if (!OpenOrCreate(classKey.get(), L"shell", shell) || !OpenOrCreate(shell.get(), L"open", open) ||
      !OpenOrCreate(open.get(), L"command", command)) {
    return false;
  }
  if (!SetDefault(command.get(), REG_EXPAND_SZ, Quoted(program) + L" " + Quoted(L"%1"))) return false;
  if (!OpenOrCreate(classKey.get(), L"DefaultIcon", icon)) return false;
  return SetDefault(icon.get(), REG_EXPAND_SZ, Quoted(program) + L"," + std::to_wstring(iconIndex));
}

void RegisterManagerFileTypes() {
  wchar_t program[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
  // A path cut at MAX_PATH would point the shell at another file.
  if (length == 0 || length >= MAX_PATH) return;
  RegisterFileType(IsJapaneseSystem() ? L"Q7RBKS" : L"Q7BKS", program, 2);
  RegisterFileType(L"Q7FOLIO", program, 3);
}
