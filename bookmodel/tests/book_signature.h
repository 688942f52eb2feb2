// A book on disk as its user knows it, for tests that compare books across
// copies and crashes: its profile (title, cover and music settings, layout
// choice), its photos' bytes in book order with their caption files (plain
// and rich text), its layout files, cover pictures and music. A file that is
// gone shows in it.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bookmodel/book.h"
#include "bookmodel/book_data.h"
#include "bookmodel/portable/book_data_file.h"
#include "foundation/paths.h"
#include "foundation/testing/test_support.h"

namespace bwtest {

inline std::string ContentHash(const std::string& bytes) { return std::to_string(std::hash<std::string>()(bytes)); }

// The parts of a book's content, each one text, in a fixed order: the
// photos (with their captions), the title, the profile, and each file.
inline std::vector<std::string> BookParts(const std::wstring& folder, int edition) {
  CBook book;
  book.m_nEdition = edition;
  book.m_strBookDir = folder;
  book.m_bOwnFolder = 1;
  if (LoadBookData(&book, folder, nullptr, FALSE) != 1) return {"unreadable book " + std::string(folder.begin(), folder.end())};
  std::vector<std::string> parts;
  // The folder is listed once: under Wine each look for a missing file
  // reads the whole folder.
  std::set<std::wstring> files;
  for (const std::wstring& name : FilesIn(folder)) files.insert(JoinPath(folder, name));
  auto exists = [&](const std::wstring& path) { return files.count(path) || PathExists(path) == kPathFile; };
  std::string photos = std::to_string(book.GetImageCount()) + " photos:";
  for (int i = 0; i < book.GetImageCount(); ++i) {
    std::wstring path, info;
    book.GetImageInfo(i, &path, &info, nullptr);
    if (!exists(path)) {
      photos += " missing " + std::string(path.begin(), path.end());
      break;
    }
    photos += " " + ContentHash(ReadBytes(path));
    const std::wstring infoName = info.substr(info.find_last_of(L'\\') + 1);
    if (files.count(JoinPath(folder, infoName)) || (info.rfind(folder, 0) != 0 && PathExists(info) == kPathFile))
      photos += "+caption " + ContentHash(ReadBytes(info));
  }
  parts.push_back(photos);
  const std::u16string title = book.m_profile.Title();
  parts.push_back("title " + ContentHash(std::string(title.begin(), title.end())));
  // The profile's settings as stored (the load adds the program's defaults
  // of the moment), field by field: a field a book never set holds what its
  // memory held. The identifier is the manager's own, given again to a copy.
  const std::string data = ReadBytes(JoinPath(folder, kBookDataFileName));
  _BOOKPROFILE stored{};
  BookDataContents contents;
  ParseBookData(reinterpret_cast<const uint8_t*>(data.data()), data.size(), stored, contents);
  const std::u16string author = stored.Author();
  std::string profile(author.begin(), author.end());
  for (size_t at : {profile_offset::kRightToLeft, profile_offset::kLayoutGroup, profile_offset::kLayoutSlot,
                    profile_offset::kUserLayout})
    profile += std::to_string(stored.U8(at)) + ",";
  profile += std::to_string(stored.ImageCount());
  parts.push_back("profile " + profile);
  std::wstring music;
  book.GetBgmPath(music);
  for (const std::wstring& file : {book.GetLayoutFilePath(), book.GetOldLayoutFilePath(), book.GetFrontCoverPath(),
                                   book.GetBackCoverPath(), book.GetSpinePath(), music}) {
    std::wstring name;
    GetPathFileName(file, name);
    parts.push_back(std::string(name.begin(), name.end()) + " " +
                    (PathExists(file) == kPathFile ? ContentHash(ReadBytes(file)) : std::string("none")));
  }
  return parts;
}

inline std::string BookSignature(const std::wstring& folder, int edition) {
  std::string sig;
  for (const std::string& part : BookParts(folder, edition)) sig += (sig.empty() ? "" : " | ") + part;
  return sig;
}

}  // namespace bwtest
