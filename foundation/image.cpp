/*
 * Holds one GDI bitmap with a cached view of its pixels, and moves pictures between it and encoded
 * bytes through GDI+. Create and Attach fill the cached size, pitch and depth; Detach clears them.
 * Destroy offers sections that Create made to a process-wide store, where a later Create of the
 * same width, height and depth finds them. A load fills a separate image and swaps it in at the
 * end, so a failed one leaves the old picture. Callers share one counted memory DC, which has to
 * be back before bitmaps are swapped.
 */
#include "foundation/image.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/gdiplus_util.h"
#include "foundation/paths.h"
#include "foundation/portable/jpeg_codec.h"

namespace {

// Rows are padded to whole 32-bit words: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 gives 4
// words, so 16 bytes hold 15 of pixels.
int RowBytes(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// DIB sections of destroyed images, kept for the next Create of their size:
// each 4 KB of fresh memory costs a page fault at its first touch (about
// 2.7 ms a megabyte here), far more than clearing memory already touched.
// Only large ones are kept, and only a few, the oldest let go first.
class KeptBitmaps {
 public:
  // At 24 bits, 600 by 600 pixels take 1,080,000 bytes and qualify; 500 by 500 take 750,000 and do
  // not.
  static constexpr uint64_t kSmallest = uint64_t(1) << 20;
  static constexpr uint64_t kMostBytes = uint64_t(48) << 20;
  static constexpr size_t kMostCount = 6;

  static KeptBitmaps& Get() {
    static KeptBitmaps* kept = new KeptBitmaps;  // never deleted: GDI ends with the process
    return *kept;
  }

  // Ownership goes to the caller as the entry leaves the list. The pixels still show the old
  // picture; Create clears them.
  HBITMAP Take(int width, int height, int bpp) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->width != width || it->height != height || it->bpp != bpp) continue;
      HBITMAP bitmap = it->bitmap;
      bytes_ -= it->bytes;
      kept_.erase(it);
      return bitmap;
    }
    return nullptr;
  }

  // False when it is not kept (the caller deletes it).
  bool Keep(HBITMAP bitmap, int width, int height, int bpp) {
    const uint64_t bytes = uint64_t(RowBytes(width, bpp)) * uint64_t(height);
    // No palettes: an 8-bit one may have had its colours changed.
    if (bpp < 16 || bytes < kSmallest || bytes > kMostBytes || !Selectable(bitmap)) return false;
    std::lock_guard<std::mutex> hold(lock_);
    // Ends at the latest with an empty list, since `bytes` alone was checked against kMostBytes.
    // With 40 MB kept, a 10 MB newcomer pushes out the oldest until at most 38 MB remain.
    while (!kept_.empty() && (bytes_ + bytes > kMostBytes || kept_.size() >= kMostCount)) {
      DeleteObject(kept_.front().bitmap);
      bytes_ -= kept_.front().bytes;
      kept_.erase(kept_.begin());
    }
    kept_.push_back({bitmap, width, height, bpp, bytes});
    bytes_ += bytes;
    return true;
  }

  void ReleaseAll() {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Kept& k : kept_) DeleteObject(k.bitmap);
    kept_.clear();
    bytes_ = 0;
  }

 private:
  struct Kept {
    HBITMAP bitmap;
    int width, height, bpp;
    uint64_t bytes;
  };

  // A bitmap still selected into someone's DC cannot be selected into ours.
  static bool Selectable(HBITMAP bitmap) {
    HDC probe = CreateCompatibleDC(nullptr);
    if (!probe) return false;
    // SelectObject gives null for a bitmap that another DC holds. The probe must let go again, or
    // the section's next owner could not select it.
    HGDIOBJ old = SelectObject(probe, bitmap);
    if (old) SelectObject(probe, old);
    DeleteDC(probe);
    return old != nullptr;
  }

  // Guards kept_ and bytes_, as images may be destroyed on several threads.
  std::mutex lock_;
  std::vector<Kept> kept_;
  // The sum of the entries' bytes; each insertion and removal must adjust it.
  uint64_t bytes_ = 0;
};

}  // namespace

void ReleaseKeptBitmaps() { KeptBitmaps::Get().ReleaseAll(); }

InitGDIPlus& InitGDIPlus::Instance() {
  static InitGDIPlus instance;
  return instance;
}

// Callers that arrive during the first startup wait in call_once, so they read the final started_.
// A failed startup is not tried again.
bool InitGDIPlus::Start() {
  static std::once_flag once;
  InitGDIPlus& self = Instance();
  std::call_once(once, [&self] {
    Gdiplus::GdiplusStartupInput input;
    self.started_ = Gdiplus::GdiplusStartup(&self.token_, &input, nullptr) == Gdiplus::Ok;
  });
  return self.started_;
}

// GDI+ must not be shut down from the destructor of a static object: it waits
// for its own thread there and can hang the exit. The process's end frees it.
InitGDIPlus::~InitGDIPlus() = default;

CImage::~CImage() { Destroy(); }

bool CImage::Create(int width, int height, int bitsPerPixel) {
  if (width <= 0 || height <= 0) return false;
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  // Computed in 64 bits, so that a huge width or height cannot wrap round and slip under the
  // limit.
  const uint64_t bytes = ((uint64_t{static_cast<uint32_t>(width)} * bitsPerPixel + 31) / 32) * 4 * uint64_t(height);
  if (bytes > MaxDecodedBytes()) return false;
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
  } info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  // A positive height makes the section bottom-up, which ReadBitmapInfo turns into a negative
  // pitch.
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.header.biCompression = BI_RGB;
  if (bitsPerPixel == 8) {
    for (int i = 0; i < 256; ++i) info.colours[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    info.header.biClrUsed = 256;
  }
  // Smaller sections are not kept, so they skip the lock and the search.
  if (HBITMAP kept = bytes >= KeptBitmaps::kSmallest ? KeptBitmaps::Get().Take(width, height, bitsPerPixel) : nullptr) {
    Attach(kept);
    // Set after Attach, whose Destroy passes through Detach and clears the flag.
    created_ = true;
    if (bits_) {
      // Rows are contiguous: the lowest address is the bottom row's (or the
      // top row's when stored top-down).
      auto* lowest = static_cast<uint8_t*>(bits_) + (pitch_ < 0 ? ptrdiff_t(pitch_) * (height_ - 1) : 0);
      // A reused section holds its former picture. At 1000 by 1000 and 24 bits pitch_ is -3000, so
      // `lowest` is 2,997,000 bytes below bits_ and 3,000,000 bytes are cleared.
      std::memset(lowest, 0, size_t(bytes));
    }
    return true;
  }
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return false;
  Attach(bitmap);
  created_ = true;
  return true;
}

// Ignores the count: a DC still out becomes invalid. The bitmap has to leave the DC before it is
// deleted or handed on.
void CImage::ReleaseAllDCs() {
  if (dc_) {
    SelectObject(dc_, dcOldBitmap_);
    DeleteDC(dc_);
    dc_ = nullptr;
    dcUses_ = 0;
  }
}

void CImage::Destroy() {
  const bool keepable = created_ && bits_;
  // Read now, because Detach zeroes them.
  const int width = width_, height = height_, bpp = bpp_;
  HBITMAP old = Detach();
  if (old && !(keepable && KeptBitmaps::Get().Keep(old, width, height, bpp))) DeleteObject(old);
}

void CImage::Attach(HBITMAP bitmap) {
  // The old bitmap goes first, so `bitmap` must not be the one already held.
  Destroy();
  bitmap_ = bitmap;
  ReadBitmapInfo();
}

// Ownership passes to the caller. With created_ cleared, a bitmap attached again later is deleted
// rather than kept, unless the flag is restored as Swap does.
HBITMAP CImage::Detach() {
  ReleaseAllDCs();
  HBITMAP bitmap = bitmap_;
  bitmap_ = nullptr;
  width_ = height_ = pitch_ = bpp_ = 0;
  bits_ = nullptr;
  created_ = false;
  return bitmap;
}

void CImage::Swap(CImage& other) {
  const bool mineCreated = created_, theirsCreated = other.created_;
  // Both are emptied before either takes a bitmap, so Attach finds nothing to destroy. The flags
  // were saved because Detach clears them, and they travel with their bitmaps.
  HBITMAP mine = Detach();
  HBITMAP theirs = other.Detach();
  if (theirs) Attach(theirs);
  if (mine) other.Attach(mine);
  created_ = theirs && theirsCreated;
  other.created_ = mine && mineCreated;
}

void CImage::ReadBitmapInfo() {
  if (!bitmap_) return;
  DIBSECTION section{};
  // GetObject fills a whole DIBSECTION for DIB sections alone; a device-dependent bitmap yields
  // the shorter BITMAP and is read below, with bits_ left null.
  if (GetObjectW(bitmap_, sizeof section, &section) == sizeof section && section.dsBm.bmBits) {
    width_ = section.dsBmih.biWidth;
    height_ = std::abs(section.dsBmih.biHeight);
    bpp_ = section.dsBmih.biBitCount;
    const int stride = RowBytes(width_, bpp_);
    auto* base = static_cast<uint8_t*>(section.dsBm.bmBits);
    if (section.dsBmih.biHeight > 0) {  // bottom-up: the top row is the last in memory
      // For 100 rows of 300 bytes the top row starts at base + 29,700; with a pitch of -300, row
      // 99 is at base.
      bits_ = base + static_cast<size_t>(stride) * (height_ - 1);
      pitch_ = -stride;
    } else {
      bits_ = base;
      pitch_ = stride;
    }
    return;
  }
  BITMAP bm{};
  if (GetObjectW(bitmap_, sizeof bm, &bm)) {
    width_ = bm.bmWidth;
    height_ = bm.bmHeight;
    bpp_ = bm.bmBitsPixel * bm.bmPlanes;
    pitch_ = RowBytes(width_, bpp_);
  }
}

void* CImage::GetPixelAddress(int x, int y) const {
  if (!bits_) return nullptr;
  // No range check: x and y must lie in the image. With a pitch of -300 at 24 bits, (10, 2) is
  // -600 + 30 = -570 bytes from bits_.
  return static_cast<uint8_t*>(bits_) + static_cast<ptrdiff_t>(pitch_) * y + static_cast<ptrdiff_t>(x) * bpp_ / 8;
}

BgrPixels CImage::Pixels() const {
  // The view borrows the section's memory and ends with it.
  if (!bits_ || bpp_ != 24) return {};
  return {static_cast<uint8_t*>(bits_), pitch_, width_, height_};
}

HDC CImage::GetDC() const {
  if (!bitmap_) return nullptr;
  if (!dc_) {
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) return nullptr;
    dcOldBitmap_ = SelectObject(dc_, bitmap_);
  }
  // Counted after success, so a null result owes no ReleaseDC.
  ++dcUses_;
  return dc_;
}

void CImage::ReleaseDC() const {
  if (dc_ && --dcUses_ <= 0) {
    // With the last user gone the bitmap leaves the DC and can be selected elsewhere.
    SelectObject(dc_, dcOldBitmap_);
    DeleteDC(dc_);
    dc_ = nullptr;
    dcUses_ = 0;
  }
}

namespace {

// JPEG bytes whose header the JPEG library cannot read hold no picture for
// any decoder. The system's decoder is never handed them: under Wine it has
// been seen to copy past the end of such a buffer, now and then fatally.
bool IsDamagedJpeg(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Other formats are not judged here and go on to GDI+.
  if (size < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) return false;
  JpegHeader header;
  return !ReadJpegHeader(bytes, size, header);
}

}  // namespace

bool CImage::Load(const std::wstring& path) {
  unsigned char* data = nullptr;
  size_t size = 0;
  if (!LoadFileData(path, data, size)) return false;
  const bool ok = LoadFromMemory(data, size);
  free(data);
  return ok;
}

bool CImage::LoadFromMemory(const void* data, size_t size) {
  if (!data || size == 0 || size > 0xFFFFFFFFu || IsDamagedJpeg(data, size) || !InitGDIPlus::Start()) return false;
  IStream* stream = CreateMemoryStream(data, size);
  if (!stream) return false;
  CImage loaded;
  {
    Gdiplus::Bitmap bitmap(stream);
    if (bitmap.GetLastStatus() != Gdiplus::Ok) {
      stream->Release();
      return false;
    }
    const bool alpha = Gdiplus::IsAlphaPixelFormat(bitmap.GetPixelFormat());
    const int width = static_cast<int>(bitmap.GetWidth());
    const int height = static_cast<int>(bitmap.GetHeight());
    const Gdiplus::PixelFormat format = alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB;
    Gdiplus::Rect rect(0, 0, width, height);
    Gdiplus::BitmapData locked{};
    if (!loaded.Create(width, height, alpha ? 32 : 24) ||
        bitmap.LockBits(&rect, Gdiplus::ImageLockModeRead, format, &locked) != Gdiplus::Ok) {
      stream->Release();
      return false;
    }
    // Padding is left out and each side steps by its own stride, as the two may run in opposite
    // directions in memory.
    const size_t rowBytes = static_cast<size_t>(width) * (alpha ? 4 : 3);
    for (int y = 0; y < height; ++y) {
      std::memcpy(loaded.GetPixelAddress(0, y), static_cast<const uint8_t*>(locked.Scan0) + static_cast<ptrdiff_t>(locked.Stride) * y,
                  rowBytes);
    }
    bitmap.UnlockBits(&locked);
  }
  stream->Release();
  Swap(loaded);
  return true;
}

Gdiplus::Bitmap* MakeGdiplusBitmap(const CImage& image) {
  Gdiplus::Bitmap* bitmap = nullptr;
  if (image.IsDIBSection() && (image.GetBPP() == 24 || image.GetBPP() == 32)) {
    // GDI+ accepts the top row's address with a negative stride, so a bottom-up section serves
    // without a copy.
    bitmap = new Gdiplus::Bitmap(image.GetWidth(), image.GetHeight(), image.GetPitch(),
                                                image.GetBPP() == 24 ? PixelFormat24bppRGB : PixelFormat32bppARGB,
                                                static_cast<BYTE*>(image.GetBits()));
  } else if (!image.IsNull()) {
    bitmap = Gdiplus::Bitmap::FromHBITMAP(image.GetBitmap(), nullptr);
  }
  // The constructor cannot report failure; the status has to be asked.
  if (bitmap && bitmap->GetLastStatus() != Gdiplus::Ok) {
    delete bitmap;
    bitmap = nullptr;
  }
  return bitmap;
}

bool CImage::SaveToBytes(const wchar_t* mimeType, std::string& bytes) const {
  if (!bitmap_ || !InitGDIPlus::Start()) return false;
  CLSID encoder;
  if (!FindEncoderByMime(mimeType, encoder)) return false;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(MakeGdiplusBitmap(*this));
  if (!bitmap) return false;
  return SaveGdiplusImage(*bitmap, encoder, nullptr, bytes);
}

bool CImage::Save(const std::wstring& path) const {
  if (!bitmap_ || !InitGDIPlus::Start()) return false;
  CLSID encoder;
  if (!FindEncoderByExtension(PathFindExtensionW(path.c_str()), encoder)) return false;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(MakeGdiplusBitmap(*this));
  std::string bytes;
  // Encoding ends in memory before the target is touched, so a failed one leaves the existing
  // file.
  return bitmap && SaveGdiplusImage(*bitmap, encoder, nullptr, bytes) && WriteFileData(path, bytes.data(), bytes.size());
}

bool CImage::BitBlt(HDC dc, int x, int y, DWORD rop) const {
  HDC src = GetDC();
  if (!src) return false;
  // The leading :: calls the Win32 function; without it the name would mean this method.
  const bool ok = ::BitBlt(dc, x, y, width_, height_, src, 0, 0, rop) != FALSE;
  ReleaseDC();
  return ok;
}
