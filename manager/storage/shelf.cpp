#include "manager/storage/shelf.h"

#include <windows.h>

#include <cstdlib>

#include "bookmodel/portable/byte_io.h"
#include "foundation/paths.h"
#include "foundation/random_id.h"

CBks::CBks() : m_info(kShelfInfoBlockSize, 0) { m_profile.Init(); }

void CBks::Load(const std::wstring& shelfFolder) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (LoadFileData(JoinPath(shelfFolder, kShelfProfileFileName), data, size)) {
    ReadShelfProfileFile(data, size, m_profile);
    free(data);
  }
  if (m_profile.Id().empty()) {
    std::wstring id = MakeRandomIdW();
    m_profile.SetId(std::u16string(id.begin(), id.end()));
  }
}

bool CBks::Save(const std::wstring& shelfFolder) const {
  std::wstring path = JoinPath(shelfFolder, kShelfProfileFileName);
  if (PathExists(path) == kPathFile) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  VectorSink sink;
  WriteShelfProfileFile(m_profile, sink);
  return WriteFileData(path, sink.bytes().data(), sink.bytes().size());
}

void CBks::GetTitle(std::wstring& out) const {
  std::u16string title = m_profile.Title();
  out.assign(title.begin(), title.end());
}

void CBks::SetTitle(const std::wstring& title) { m_profile.SetTitle(std::u16string(title.begin(), title.end())); }
