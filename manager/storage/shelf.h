// One shelf: its book count and its profile block, kept in the shelf folder
// as "tomepile".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "manager/storage/portable/shelf_profile.h"

constexpr wchar_t kShelfProfileFileName[] = L"tomepile";
constexpr wchar_t kShelfInfoFileName[] = L"rampartinfo";
constexpr size_t kShelfInfoBlockSize = 65540;

// What the shelf's "tomepile" held when it was read.
enum class ShelfProfileState {
  kMissing,     // no file: the defaults, written as the shelf's profile
  kRead,
  kRefused,     // damaged, or another version's
  kUnreadable,  // there, but its bytes could not be read (held by another program)
};

class CBks {
 public:
  CBks();
  CBks(const CBks&) = delete;
  CBks& operator=(const CBks&) = delete;

  // Reads "<folder>\tomepile"; a missing file, or one that cannot be read,
  // keeps the defaults. A shelf without an identifier gets a new one (not
  // written back here).
  void Load(const std::wstring& shelfFolder);
  // Writes "<folder>\tomepile" whole or not at all. A file that Load could
  // not read is never written over (its title may read again another time):
  // true, with nothing written.
  bool Save(const std::wstring& shelfFolder) const;
  // Writes the profile the user changed, also over a file that Load could
  // not read: that file is first copied aside beside it under a new unique
  // "tomepile*.refused" name, and the user is told where. False when it
  // could not be kept (then nothing is written) or the write failed.
  bool SaveChanged(const std::wstring& shelfFolder);
  // Whether Load took the profile from the file or found none.
  bool Writable() const { return m_state == ShelfProfileState::kMissing || m_state == ShelfProfileState::kRead; }
  void GetTitle(std::wstring& out) const;
  void SetTitle(const std::wstring& title);  // cut to 99 characters

  int m_nBookCount = 0;
  _BKSPROFILE m_profile;
  // A 16-bit code and a text the shelf list of editions 2 and 9 shows.
  std::vector<uint8_t> m_info;
  int m_bTitleShortened = 0;
  ShelfProfileState m_state = ShelfProfileState::kMissing;
};
