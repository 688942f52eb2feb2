// Any bytes a machine on the network sends to the local link's port.
#include <cstddef>
#include <cstdint>

#include "manager/storage/portable/link_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LinkRequest r = ParseLinkRequest(data, size);
  if (r.id.size() > kLinkIdLimit || r.id.find("..") != std::string::npos) __builtin_trap();
  if ((r.action == LinkAction::kRefused || r.action == LinkAction::kGet || r.action == LinkAction::kOther) &&
      !r.id.empty())
    __builtin_trap();
  return 0;
}
