// Identification and extraction of any bytes as a book file: no crash, no
// path outside the book folder, no piece larger than the bytes given.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "manager/storage/portable/book_file.h"

namespace {

class CheckingTarget : public ExtractTarget {
 public:
  explicit CheckingTarget(size_t limit) : limit_(limit) {}
  bool BeginFile(const std::u16string& path) override {
    std::u16string name = path;
    if (path.rfind(u"dra\\", 0) == 0 || path.rfind(u"add\\", 0) == 0) name = path.substr(4);
    if (name.empty() || name == u"." || name == u"..") abort();
    for (char16_t c : name)
      if (c == u'\\' || c == u'/' || c == u':' || c < 32) abort();
    return true;
  }
  bool WriteData(const uint8_t*, size_t size) override {
    if (size > limit_) abort();
    return true;
  }
  bool EndFile() override { return true; }

 private:
  size_t limit_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> header(kProfileSize);
  IdentifyBookFileBytes(data, size, BookFileExtKind::kBook, 4, header.data());
  IdentifyBookFileBytes(data, size, BookFileExtKind::kSelfRunning, 2, header.data());
  MemorySource source(data, size);
  CheckingTarget target(size);
  ExtractedBook book;
  ReadEditableStream(source, size, 4, target, book, 64);
  return 0;
}
