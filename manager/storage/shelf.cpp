/*
 * Keeps one shelf's profile in memory and in its folder. Load records how the reading went in
 * m_state, and that state later governs writing: Save leaves a file alone that could not be taken
 * in, while SaveChanged copies such a file aside before replacing it. Load is therefore expected
 * before either of them.
 */
#include "manager/storage/shelf.h"

#include <windows.h>

#include <cstdlib>

#include "bookmodel/portable/byte_io.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/random_id.h"
#include "foundation/user_files.h"
#include "resources/manager_notices_ids.h"

CBks::CBks() : m_info(kShelfInfoBlockSize, 0) { m_profile.Init(); }

void CBks::Load(const std::wstring& shelfFolder) {
  const std::wstring path = JoinPath(shelfFolder, kShelfProfileFileName);
  m_state = ShelfProfileState::kMissing;
  if (PathExists(path) != kPathMissing) {
    unsigned char* data = nullptr;
    size_t size = 0;
    // Something of that name that is not a file, such as a folder, also ends up as unreadable
    // rather than missing.
    if (PathExists(path) == kPathFile && LoadFileData(path, data, size)) {
      m_state = ReadShelfProfileFile(data, size, m_profile) ? ShelfProfileState::kRead : ShelfProfileState::kRefused;
      free(data);
    } else {
      m_state = ShelfProfileState::kUnreadable;
    }
  }
  // Runs whatever the state is, so a refused or unreadable profile gets an identifier too, held in
  // memory until a save.
  if (m_profile.Id().empty()) {
    std::wstring id = MakeRandomIdW();
    m_profile.SetId(std::u16string(id.begin(), id.end()));
  }
}

bool CBks::Save(const std::wstring& shelfFolder) const {
  // Leaving the file alone is the intended result here, so it is reported as success.
  if (!Writable()) return true;
  std::wstring path = JoinPath(shelfFolder, kShelfProfileFileName);
  // A read-only file cannot simply be replaced on Windows, so its attributes are reset first.
  if (PathExists(path) == kPathFile) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  VectorSink sink;
  WriteShelfProfileFile(m_profile, sink);
  return WriteFileData(path, sink.bytes().data(), sink.bytes().size());
}

bool CBks::SaveChanged(const std::wstring& shelfFolder) {
  const std::wstring path = JoinPath(shelfFolder, kShelfProfileFileName);
  // The file stays until its replacement takes its place in one rename.
  if (!Writable() && PathExists(path) != kPathMissing) {
    std::wstring kept = JoinPath(shelfFolder, std::wstring(kShelfProfileFileName) + L".refused");
    MakeUniquePath(kept);
    // On failure the state is still unchanged, so a later Save keeps away from the file as before.
    if (!CopyUserFile(path, kept, true)) return false;
    const std::wstring format = LoadStringPair(IDS_SHELF_PROFILE_KEPT_JA, IDS_SHELF_PROFILE_KEPT_EN);
    ShowMessageBox(nullptr, FormatText(format.c_str(), kept.c_str()), MB_ICONINFORMATION);
  }
  // Must come before Save, which would otherwise see the old state, write nothing and still return
  // true.
  m_state = ShelfProfileState::kRead;
  return Save(shelfFolder);
}

void CBks::GetTitle(std::wstring& out) const {
  std::u16string title = m_profile.Title();
  // wchar_t is 16 bits wide on Windows, so the units are copied one for one and surrogate pairs
  // stay intact.
  out.assign(title.begin(), title.end());
}

void CBks::SetTitle(const std::wstring& title) { m_profile.SetTitle(std::u16string(title.begin(), title.end())); }
