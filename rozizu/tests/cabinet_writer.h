// A small cabinet builder for the tests, written from the published cabinet
// file format: one folder, stored (uncompressed) data blocks of at most
// 32768 bytes, no checksums (a zero checksum is not checked).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rtest {

struct CabinetEntry {
  std::string name;  // as stored: backslashes, ANSI
  std::string bytes;
  uint16_t attributes = 0x20;  // archive
  uint16_t date = (2024 - 1980) << 9 | 5 << 5 | 17;  // 2024-05-17
  uint16_t time = 13 << 11 | 45 << 5 | 30 / 2;       // 13:45:30
};

inline void Put16(std::string& out, uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, uint16_t(v & 0xFFFF));
  Put16(out, uint16_t(v >> 16));
}

inline std::string BuildCabinet(const std::vector<CabinetEntry>& entries) {
  constexpr size_t kHeader = 36, kFolder = 8, kBlock = 32768;
  std::string files, data;
  uint32_t offset = 0;
  for (const CabinetEntry& e : entries) {
    Put32(files, uint32_t(e.bytes.size()));
    Put32(files, offset);  // within the folder's uncompressed data
    Put16(files, 0);       // folder 0
    Put16(files, e.date);
    Put16(files, e.time);
    Put16(files, e.attributes);
    files += e.name;
    files += '\0';
    offset += uint32_t(e.bytes.size());
    data += e.bytes;
  }
  std::string blocks;
  uint16_t blockCount = 0;
  for (size_t at = 0; at < data.size(); at += kBlock) {
    const std::string chunk = data.substr(at, kBlock);
    Put32(blocks, 0);  // no checksum
    Put16(blocks, uint16_t(chunk.size()));
    Put16(blocks, uint16_t(chunk.size()));
    blocks += chunk;
    ++blockCount;
  }
  const uint32_t filesAt = uint32_t(kHeader + kFolder);
  const uint32_t dataAt = filesAt + uint32_t(files.size());
  std::string cab = "MSCF";
  Put32(cab, 0);
  Put32(cab, dataAt + uint32_t(blocks.size()));  // whole cabinet
  Put32(cab, 0);
  Put32(cab, filesAt);
  Put32(cab, 0);
  cab += char(3);  // version 1.3
  cab += char(1);
  Put16(cab, 1);  // folders
  Put16(cab, uint16_t(entries.size()));
  Put16(cab, 0);  // flags
  Put16(cab, 0x1234);  // set id
  Put16(cab, 0);       // first cabinet of the set
  Put32(cab, dataAt);
  Put16(cab, blockCount);
  Put16(cab, 0);  // stored
  return cab + files + blocks;
}

}  // namespace rtest
