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

class CBks {
 public:
  CBks();
  CBks(const CBks&) = delete;
  CBks& operator=(const CBks&) = delete;

  // Reads "<folder>\tomepile"; a missing or foreign file keeps the defaults.
  // A shelf without an identifier gets a new one (not written back here).
  void Load(const std::wstring& shelfFolder);
  // Writes "<folder>\tomepile" whole or not at all.
  bool Save(const std::wstring& shelfFolder) const;
  void GetTitle(std::wstring& out) const;
  void SetTitle(const std::wstring& title);  // cut to 99 characters

  int m_nBookCount = 0;
  _BKSPROFILE m_profile;
  // A 16-bit code and a text the shelf list of editions 2 and 9 shows.
  std::vector<uint8_t> m_info;
  int m_bTitleShortened = 0;
};
