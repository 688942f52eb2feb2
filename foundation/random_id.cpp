#include "foundation/random_id.h"

#include <windows.h>
#include <ntsecapi.h>

#include <cstdlib>
#include <string>

namespace {

// Bytes from RtlGenRandom, fetched a block at a time.
class SystemRandomBytes {
 public:
  uint8_t operator()() {
    if (used_ == sizeof block_) {
      if (!RtlGenRandom(block_, sizeof block_)) FallBack();
      used_ = 0;
    }
    return block_[used_++];
  }

 private:
  // Never expected; rand() seeded from the clock and the process id keeps
  // identifiers of different processes apart even then.
  void FallBack() {
    srand(unsigned(GetTickCount() ^ (GetCurrentProcessId() << 16)));
    for (auto& b : block_) b = uint8_t(rand());
  }
  uint8_t block_[64] = {};
  size_t used_ = sizeof block_;
};

void Fill(char* buffer, size_t length, int mode) {
  SystemRandomBytes bytes;
  FillRandomText(buffer, length, mode, [&] { return bytes(); });
}

}  // namespace

void MakeRandomId(char* buffer) { Fill(buffer, kRandomIdLength, kRandomAlphanumeric); }

void MakeRandomText(char* buffer, int length, int mode) { Fill(buffer, length > 0 ? size_t(length) : 0, mode); }

std::wstring MakeRandomIdW() {
  char id[kRandomIdLength + 1];
  MakeRandomText(id, int(kRandomIdLength), kRandomAlphanumeric);
  return std::wstring(id, id + kRandomIdLength);
}
