/*
 * Connects files on disk to the portable EXIF reader, which sees them as a ByteSource. Each call
 * opens the photo afresh, lets the reader walk its segments and closes it on return, so no state
 * is shared between calls. Rows are read in the system's language and then either copied into C
 * structures for the caller or searched for the shooting date, with the file's own date as the
 * fallback.
 */
#include "foundation/exif_info.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/wide_text.h"

namespace {

// Reads a file through a window of the bytes last asked for: the segment walk
// asks for many small pieces near the start of a possibly large photo.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(const std::wstring& path) {
    // Sharing read, write and delete lets other programs change, rename or delete the photo while
    // it is being read.
    file_ = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size;
    // If the file cannot be opened or measured, the size stays 0 and ReadAt refuses anything but
    // an empty read at offset 0.
    if (file_ != INVALID_HANDLE_VALUE && GetFileSizeEx(file_, &size)) size_ = uint64_t(size.QuadPart);
  }
  ~FileByteSource() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  bool ok() const { return file_ != INVALID_HANDLE_VALUE; }
  uint64_t Size() const override { return size_; }

  bool ReadAt(uint64_t offset, void* out, size_t size) override {
    // Compared by subtraction, after the offset is known to be within the file, so that a huge
    // offset or size cannot wrap round.
    if (offset > size_ || size > size_ - offset) return false;
    if (size == 0) return true;
    // With the window at 0 and 65536 bytes long, 20 bytes at 65530 would end at 65550, so the
    // window is reloaded from 65530. Requests larger than a window go straight to the file and
    // leave it as it is.
    if (offset < windowAt_ || offset + size > windowAt_ + window_.size()) {
      if (size > kWindow) return ReadDirect(offset, out, size);
      window_.resize(size_t(std::min<uint64_t>(kWindow, size_ - offset)));
      if (!ReadDirect(offset, window_.data(), window_.size())) {
        // The buffer may be partly overwritten while windowAt_ still holds the old offset.
        // Emptying it keeps a later read from being served with wrong bytes.
        window_.clear();
        return false;
      }
      windowAt_ = offset;
    }
    memcpy(out, window_.data() + (offset - windowAt_), size);
    return true;
  }

 private:
  static constexpr size_t kWindow = 64 * 1024;

  bool ReadDirect(uint64_t offset, void* out, size_t size) {
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN)) return false;
    auto* p = static_cast<uint8_t*>(out);
    while (size > 0) {
      const DWORD want = DWORD(std::min<size_t>(size, 1u << 20));
      DWORD got = 0;
      // Zero bytes read means the file ended early, perhaps cut short since its size was taken.
      // Failing here also keeps the loop from running forever.
      if (!ReadFile(file_, p, want, &got, nullptr) || got == 0) return false;
      p += got;
      size -= got;
    }
    return true;
  }

  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t size_ = 0;
  std::vector<uint8_t> window_;
  uint64_t windowAt_ = 0;
};

std::u16string FromAnsi(const std::string& bytes) {
  if (bytes.empty()) return {};
  // The first call measures and the second converts. The length is passed explicitly, so no
  // terminator is counted or written.
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  if (n <= 0) return {};
  std::u16string text(size_t(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), reinterpret_cast<wchar_t*>(text.data()), n);
  return text;
}


void CopyText(wchar_t (&out)[256], const std::u16string& text) {
  // Keeps one of the 256 places for the terminator, so longer text is cut to 255 UTF-16 units.
  const size_t n = std::min<size_t>(text.size(), 255);
  memcpy(out, text.data(), n * sizeof(wchar_t));
  out[n] = 0;
}

bool ReadRows(const std::wstring& path, std::vector<ExifRow>& rows) {
  FileByteSource file(path);
  if (!file.ok()) return false;
  std::wstring name;
  GetPathFileName(path, name);
  return ReadExifRows(file, ToU16(name), SystemExifLanguage(), FromAnsi, rows);
}

}  // namespace

ExifLanguage SystemExifLanguage() {
  return IsJapaneseSystem() ? ExifLanguage::kJapanese : ExifLanguage::kEnglish;
}

int ReadExifInfo(const std::wstring& path, std::vector<_EXIFINFO*>& rows) {
  std::vector<ExifRow> read;
  if (path.empty() || !ReadRows(path, read)) return 0;
  for (const ExifRow& row : read) {
    // Allocated with calloc because FreeExifInfo releases rows with free; new would not match.
    auto* info = static_cast<_EXIFINFO*>(calloc(1, sizeof(_EXIFINFO)));
    if (!info) break;
    info->kind = row.kind;
    CopyText(info->label, row.label);
    CopyText(info->value, row.value);
    rows.push_back(info);
  }
  return 1;
}

void FreeExifInfo(std::vector<_EXIFINFO*>& rows) {
  for (_EXIFINFO* row : rows) free(row);
  // Drops the dangling pointers too, so calling this again frees nothing twice.
  rows.clear();
}

bool GetShootingDate(const std::wstring& path, std::wstring& out) {
  std::vector<ExifRow> rows;
  std::u16string date;
  // An unreadable file, one without EXIF data and one without a date in it all fall through to the
  // file's date.
  if (!path.empty() && ReadRows(path, rows) && FindShootingDate(rows, SystemExifLanguage(), date)) {
    out.assign(date.begin(), date.end());
    return true;
  }
  return GetFileDateText(path, out);
}

int CompareShootingDates(const std::wstring& a, const std::wstring& b) {
  std::wstring dateA, dateB;
  // The results are ignored on purpose of order: a date that cannot be found stays empty and sorts
  // before the others. Year, month and day come first at fixed width, so comparing text compares
  // time.
  GetShootingDate(a, dateA);
  GetShootingDate(b, dateB);
  const int c = dateA.compare(dateB);  // wchar_t is a UTF-16 code unit here
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool IsExifJpeg(const std::wstring& path) {
  FileByteSource file(path);
  // Calls the overload that takes a ByteSource, not itself.
  return file.ok() && IsExifJpeg(file);
}

bool FindJpegSegment(const std::wstring& path, uint8_t marker, std::vector<uint8_t>& payload) {
  FileByteSource file(path);
  return file.ok() && FindJpegSegment(file, marker, payload);
}
