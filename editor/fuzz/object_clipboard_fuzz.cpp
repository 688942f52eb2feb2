// The objects' clipboard block: any program can put one on the clipboard.
#include <cstddef>
#include <cstdint>

#include "editor/viewers/portable/object_clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto object = objclip::ReadBlock(data, size);
  if (!object) return 0;
  if (object->kind == objclip::kAttachment) {
    std::u16string name = objclip::PlainFileName(object->attachment.path);
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || name == u"..") __builtin_trap();
    if (object->fileBytes.size() > size - objclip::kHeaderSize) __builtin_trap();
  }
  // What was read writes back as a block that reads the same object.
  std::vector<uint8_t> again = objclip::WriteBlock(*object);
  auto reread = objclip::ReadBlock(again.data(), again.size());
  if (!reread || reread->kind != object->kind || reread->fileBytes != object->fileBytes) __builtin_trap();
  return 0;
}
