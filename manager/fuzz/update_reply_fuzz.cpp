// The update service's replies: any bytes a server (or whoever answers in
// its place) sends back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "manager/storage/portable/update_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  ProgramVersion version;
  if (ParseVersionReply(reply, version) && reply.size() != 8) __builtin_trap();
  // A version read back as the reply it came from.
  if (ParseVersionReply(reply, version)) {
    ProgramVersion none;
    if (IsNewerVersion(version, version) || (IsNewerVersion(none, version))) __builtin_trap();
  }
  uint64_t length = 0;
  if (ParseLengthReply(reply, length) && (length == 0 || length > kMaxPackageBytes)) __builtin_trap();
  return 0;
}
