// A book on disk as its user knows it, for tests that compare books across
// copies and crashes: its profile (title, author and whether and where they
// show, their fonts and colours, music and page-turn settings, layout
// choice), its photos' bytes in book order with their
// caption files (plain and rich text), the files added to its spreads, its
// layout files, cover pictures and music. A file that is gone shows in it.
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
// Every unit of a text, not one byte a character.
inline std::string TextHash(const std::u16string& text) {
  return ContentHash(std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
}

// Between two photos' entries in the photos part.
constexpr char kPhotoSeparator[] = "; ";

// The parts of a book's content, each one text, in this order.
enum BookPart : size_t {
  kPhotosPart,  // each photo with its caption, kPhotoSeparator between them
  kTitlePart,
  kProfilePart,
  kAddedPart,  // the files added to spreads
  kLayoutPart,
  kOldLayoutPart,
  kFrontCoverPart,
  kBackCoverPart,
  kSpinePart,
  kMusicPart,
  kBookPartCount
};
// An unreadable book is one part that says so.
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
  std::string photos = std::to_string(book.GetImageCount()) + " photos";
  for (int i = 0; i < book.GetImageCount(); ++i) {
    std::wstring path, info;
    book.GetImageInfo(i, &path, &info, nullptr);
    photos += kPhotoSeparator;
    if (!exists(path)) {
      photos += "missing " + std::string(path.begin(), path.end());
      break;
    }
    photos += ContentHash(ReadBytes(path));
    const std::wstring infoName = info.substr(info.find_last_of(L'\\') + 1);
    if (files.count(JoinPath(folder, infoName)) || (info.rfind(folder, 0) != 0 && PathExists(info) == kPathFile))
      photos += "+caption " + ContentHash(ReadBytes(info));
  }
  parts.push_back(photos);
  parts.push_back("title " + TextHash(book.m_profile.Title()));
  // The profile's settings as stored (the load adds the program's defaults
  // of the moment), field by field: a field a book never set holds what its
  // memory held. The identifier is the manager's own, given again to a copy;
  // a new book's cover colour is drawn at random, the publisher's font is
  // the manager's default of the moment; the photo count is the photos part's.
  const std::string data = ReadBytes(JoinPath(folder, kBookDataFileName));
  _BOOKPROFILE stored{};
  BookDataContents contents;
  ParseBookData(reinterpret_cast<const uint8_t*>(data.data()), data.size(), stored, contents);
  std::string profile = "author " + TextHash(stored.Author()) + " ";
  for (size_t at : {profile_offset::kRightToLeft, profile_offset::kTitlePosition, profile_offset::kShowTitle,
                    profile_offset::kShowAuthor, profile_offset::kMusicNotOffered, profile_offset::kPageTurnSound,
                    profile_offset::kPageTurnType, profile_offset::kLayoutGroup, profile_offset::kLayoutSlot,
                    profile_offset::kUserLayout})
    profile += std::to_string(stored.U8(at)) + ",";
  for (size_t at : {profile_offset::kTitleColour, profile_offset::kAuthorColour})
    profile += std::to_string(stored.U32(at)) + ",";
  // The fonts as the book shows them: one never chosen is the load's
  // default, which the manager's first save stores.
  for (size_t at : {profile_offset::kTitleFont, profile_offset::kAuthorFont, profile_offset::kHeadingFont})
    profile += "font " +
               ContentHash(std::string(reinterpret_cast<const char*>(book.m_profile.bytes + at), PortableLogFont::kSize)) +
               ",";
  parts.push_back("profile " + profile);
  // The files added to the spreads, in the book's order.
  std::string added = std::to_string(book.m_arrAddFiles.size()) + " added:";
  for (const auto& add : book.m_arrAddFiles) {
    const std::wstring path(add->path.begin(), add->path.end());
    added += " " + (exists(path) ? ContentHash(ReadBytes(path)) : "missing " + std::string(path.begin(), path.end()));
  }
  parts.push_back(added);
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
