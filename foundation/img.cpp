/*
 * Loads, resamples, copies, captures and saves pictures, working mostly on 24-bit DIB sections
 * because the resampler and the JPEG encoder take such pixels. A .jpg file wanted at a given size
 * is decoded into scratch memory and resampled from there; other loads decode a whole picture
 * first and resample it afterwards. Both ways end in TakeOver, which swaps the result in and
 * converts it. Most functions build their result in a local image and swap it in on success, so a
 * failure tends to leave the caller's picture alone. Drawing at a scale goes through GDI+, plain
 * copies through BitBlt.
 */
#include "foundation/img.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "foundation/gdiplus_util.h"
#include "foundation/paths.h"
#include "foundation/portable/image_header.h"
#include "foundation/portable/jpeg_codec.h"

namespace {

// Frame headers lie after the APPn blocks, which rarely pass this much.
constexpr size_t kHeaderReadBytes = 256 * 1024;

// Ignores case: ".JPG" matches L".jpg", but ".jpeg" does not, so such a file takes the general way
// in LoadScaled.
bool HasExtension(const std::wstring& path, const wchar_t* ext) {
  return _wcsicmp(PathFindExtensionW(path.c_str()), ext) == 0;
}

// A null pointer or a zero in either direction means that no size is asked for, and the picture
// keeps its own.
bool HasSize(const SIZE* size) { return size && size->cx != 0 && size->cy != 0; }

PixelSize ToPixelSize(SIZE s) { return {s.cx, s.cy}; }
SIZE ToSize(PixelSize s) { return {s.cx, s.cy}; }
SIZE SizeOf(const CImage& img) { return {img.GetWidth(), img.GetHeight()}; }

// Lets the JPEG decoder write straight into a DIB section. An empty view tells it that there was
// no memory. The image is held by reference and must outlive the allocator.
class DibAllocator : public BgrPixelsAllocator {
 public:
  explicit DibAllocator(CImage& image) : image_(image) {}
  BgrPixels Allocate(int32_t width, int32_t height) override {
    return image_.Create(width, height, 24) ? image_.Pixels() : BgrPixels{};
  }

 private:
  CImage& image_;
};

bool DecodeJpegBytes(const void* data, size_t size, SIZE want, CImage& out) {
  CImage decoded;
  DibAllocator allocator(decoded);
  JpegDecodeResult result;
  // Decodes into a local image, so `out` is unchanged when the bytes are refused.
  if (!DecodeJpegScaled(static_cast<const uint8_t*>(data), size, ToPixelSize(want), allocator, result)) return false;
  out.Swap(decoded);
  return true;
}

// Decoded pixels that are only resampled into the picture: memory of the
// thread that is used again for the next photo (fresh memory costs more to
// touch than the resampling), unless it grew large.
class ScratchAllocator : public BgrPixelsAllocator {
 public:
  // A 1600 by 1200 photo needs 5.76 MB, which is under this limit; one of 4000 by 3000 needs 36
  // MB, which is given back at the end.
  static constexpr size_t kKeptBytes = 8u << 20;
  ~ScratchAllocator() override {
    // Tested by capacity, since a smaller resize keeps the memory. Swapping with an empty vector
    // is what really frees it.
    if (Pixels().capacity() > kKeptBytes) std::vector<uint8_t>().swap(Pixels());
  }
  BgrPixels Allocate(int32_t width, int32_t height) override {
    // Rounds a row up to a multiple of four: 5 pixels give (15 + 3) & ~3 = 16 bytes.
    const size_t pitch = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    try {
      // May move the buffer, after which a view from an earlier Allocate no longer points to valid
      // memory.
      Pixels().resize(pitch * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
      return {};
    }
    view_ = {Pixels().data(), static_cast<ptrdiff_t>(pitch), width, height};
    return view_;
  }
  const BgrPixels& View() const { return view_; }

 private:
  // One buffer for all ScratchAllocators of a thread: two in use at once would write over each
  // other's pixels.
  static std::vector<uint8_t>& Pixels() {
    thread_local std::vector<uint8_t> pixels;
    return pixels;
  }
  BgrPixels view_;
};

// A file read front to back as the decoder asks for it.
class FileReader : public JpegByteReader {
 public:
  // Sharing for read, write and delete lets other programs keep using the file meanwhile. A failed
  // open shows up in Usable, which is to be asked before reading.
  explicit FileReader(const std::wstring& path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
  ~FileReader() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  // A copy would close the same handle a second time.
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  // Files the whole-file loader refused (4 GB and more) stay refused.
  bool Usable() const { return file_ != INVALID_HANDLE_VALUE && Length() < 0xFFFFFFFFull; }
  // A failure gives the largest 64-bit value, which Usable's limit then refuses.
  uint64_t Length() const {
    LARGE_INTEGER length{};
    return file_ != INVALID_HANDLE_VALUE && GetFileSizeEx(file_, &length) ? uint64_t(length.QuadPart) : ~uint64_t{0};
  }
  // May return less than was asked, and gives 0 at the end of the file as well as on an error, so
  // the decoder sees both as the end of the data.
  size_t Read(uint8_t* into, size_t size) override {
    DWORD read = 0;
    if (!ReadFile(file_, into, static_cast<DWORD>(std::min<size_t>(size, MAXDWORD)), &read, nullptr)) return 0;
    return read;
  }

 private:
  HANDLE file_;
};

bool DecodeJpegFile(const std::wstring& path, SIZE want, bool fitAspect, BgrPixelsAllocator& allocator,
                    JpegDecodeResult& result) {
  // The file is open just for the decoding and closed on return, whatever the result.
  FileReader reader(path);
  return reader.Usable() && DecodeJpegScaled(reader, ToPixelSize(want), allocator, result, fitAspect);
}

// A JPEG file decoded at the fraction that suits `want` (fitted into it when
// `fitAspect`: a 3:2 photo fitted into a square needs no more than its
// fitted size) and brought to that size straight from the decoder's rows,
// without a bitmap in between. False when the decoder refuses the file.
bool LoadJpegScaled(const std::wstring& path, SIZE want, bool fitAspect, int quality, CImage& out, SIZE& decodedSize,
                    SIZE& fullSize) {
  ScratchAllocator scratch;
  JpegDecodeResult result;
  if (!DecodeJpegFile(path, want, fitAspect, scratch, result)) return false;
  // This view points into the thread's scratch buffer, so `scratch` has to live until the pixels
  // are resampled or copied.
  const BgrPixels& decoded = scratch.View();
  decodedSize = ToSize(result.decodedSize);
  fullSize = ToSize(result.fullSize);
  SIZE size = want;
  if (fitAspect) {
    // Fitting starts from the decoded size and may enlarge: a 750 by 500 decode wanted in 600 by
    // 600 becomes 600 by 400. Without fitAspect the picture is stretched to `want` exactly.
    size = decodedSize;
    ScaleToFit(&size, want.cx, want.cy, true);
  }
  CImage image;
  bool ok = false;
  if (size.cx != decodedSize.cx || size.cy != decodedSize.cy)
    ok = image.Create(size.cx, size.cy, 24) && ResamplePixels(decoded, image.Pixels(), ResampleFilterForQuality(quality));
  if (!ok) {  // the same size, or no room to resample: the decoded size
    if (!image.Create(decoded.width, decoded.height, 24)) return false;
    // Copied row by row: scratch rows run top-down and the section's bottom-up, so one block copy
    // would turn the picture over.
    const BgrPixels to = image.Pixels();
    for (int32_t y = 0; y < decoded.height; ++y) std::memcpy(to.Row(y), decoded.Row(y), size_t(decoded.width) * 3);
  }
  out.Swap(image);
  return true;
}

// Up to `limit` bytes from the start of the file.
bool ReadFileStart(const std::wstring& path, size_t limit, std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.resize(limit);
  DWORD read = 0;
  const bool ok = ReadFile(file, bytes.data(), static_cast<DWORD>(limit), &read, nullptr) != FALSE;
  CloseHandle(file);
  // Cut to what arrived: a file of 10,000 bytes leaves 10,000, while a longer file than the limit
  // leaves exactly `limit`. GetImageSize relies on this to tell whether the file may go on.
  bytes.resize(ok ? read : 0);
  return ok;
}

// Makes `img` own `from`'s bitmap as a 24-bit DIB section.
void TakeOver(CImg* img, CImage& from) {
  // The former picture of `img` ends up in `from` and is freed with it. Conversion to 24 bits
  // already yields a DIB section, so the second step has work left just for 24-bit
  // device-dependent bitmaps.
  img->Swap(from);
  ConvertTo24Bit(img);
  ConvertToDibSection(img);
}

// A new 24-bit DIB section holding `src` drawn at its origin.
bool CopyInto24Bit(const CImage& src, int x, int y, int cx, int cy, CImage& out) {
  CImage copy;
  // An empty or inverted area ends here, since Create refuses sizes that are not positive.
  if (!copy.Create(cx, cy, 24)) return false;
  HDC from = src.GetDC();
  HDC to = copy.GetDC();
  // GDI converts depth and palette on the way. Alpha is dropped, not blended: transparent pixels
  // show the colour stored in them.
  const bool ok = from && to && BitBlt(to, 0, 0, cx, cy, from, x, y, SRCCOPY);
  // Both DCs go back before the swap, which needs images whose DC is not out.
  if (to) copy.ReleaseDC();
  if (from) src.ReleaseDC();
  if (ok) out.Swap(copy);
  return ok;
}

void DrawScaled(const CImage& image, HDC dc, const Gdiplus::RectF& src, const Gdiplus::RectF& dst) {
  // Draws nothing, and reports nothing, for an empty image or without GDI+. The startup has to
  // come before the first GDI+ object.
  if (image.IsNull() || !InitGDIPlus::Start()) return;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(MakeGdiplusBitmap(image));
  if (!bitmap) return;
  Gdiplus::Graphics graphics(dc);
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  // Samples at pixel centres; the default offset would shift a scaled picture by part of a pixel.
  graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  Gdiplus::ImageAttributes attributes;
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no dark fringe at the edges
  graphics.DrawImage(bitmap.get(), dst, src.X, src.Y, src.Width, src.Height, Gdiplus::UnitPixel, &attributes);
}

}  // namespace

// On success `*want` is overwritten with the size the decoder delivered, before resampling, so the
// picture's own size is to be read from GetWidth and GetHeight. `*loaded` receives the full size
// of the source picture.
bool CImg::LoadScaled(const std::wstring& path, SIZE* want, bool fitAspect, int quality, SIZE* loaded) {
  CImage decoded;
  const bool wanted = HasSize(want);
  // A refusal by the JPEG library is not final: the file falls through to the general way below.
  if (wanted && HasExtension(path, L".jpg")) {
    SIZE decodedSize{}, full{};
    if (LoadJpegScaled(path, *want, fitAspect, quality, decoded, decodedSize, full)) {
      TakeOver(this, decoded);
      *want = decodedSize;
      if (loaded) *loaded = full;
      return true;
    }
  }
  bool have = false;
  if (HasExtension(path, L".pdf")) {
    // The file's 32 by 32 icon stands in for its contents; without an icon the file is handed to
    // Load like others.
    std::unique_ptr<CImg> icon(GetFileIconImage(path));
    if (icon) {
      decoded.Swap(*icon);
      have = true;
      if (loaded) *loaded = SizeOf(decoded);
    }
  }
  if (!have) {
    if (!decoded.Load(path)) return false;
    if (loaded) *loaded = SizeOf(decoded);
  }
  // Measured before TakeOver, which leaves this image's former picture in `decoded`.
  const SIZE decodedSize = SizeOf(decoded);
  TakeOver(this, decoded);
  if (!wanted) {
    if (want) *want = decodedSize;
    return true;
  }
  // An 800 by 600 picture wanted at 400 by 400 becomes 400 by 300 with fitAspect and a stretched
  // 400 by 400 without.
  if (fitAspect) {
    SIZE fitted = decodedSize;
    ScaleToFit(&fitted, want->cx, want->cy, true);
    *want = fitted;
  }
  // A failed resample is no failed load: the picture stays at its decoded size.
  if (want->cx != decodedSize.cx || want->cy != decodedSize.cy) Resample(*want, quality);
  *want = decodedSize;
  return true;
}

bool CImg::Resample(SIZE size, int quality) {
  if (IsNull() || size.cx <= 0 || size.cy <= 0) return false;
  // Pixels() is an empty view for other formats, so the picture is first brought to a 24-bit
  // section. That conversion stays even if a later step fails.
  if (GetBPP() != 24 || !IsDIBSection()) {
    CImage copy;
    if (!CopyInto24Bit(*this, 0, 0, GetWidth(), GetHeight(), copy)) return false;
    Swap(copy);
  }
  CImage scaled;
  if (!scaled.Create(size.cx, size.cy, 24)) return false;
  // Reads from the present picture and writes to another, so the two are exchanged after the last
  // row is done.
  if (!ResamplePixels(Pixels(), scaled.Pixels(), ResampleFilterForQuality(quality))) return false;
  Swap(scaled);
  return true;
}

void CImg::DrawHighQuality(HDC dc, const RECT& dst) const {
  DrawScaled(*this, dc, Gdiplus::RectF(0, 0, float(GetWidth()), float(GetHeight())),
             Gdiplus::RectF(float(dst.left), float(dst.top), float(dst.right - dst.left), float(dst.bottom - dst.top)));
}

void CImg::DrawPartHighQuality(HDC dc, const RECT& src, int x, int y, int cx, int cy) const {
  DrawScaled(*this, dc,
             Gdiplus::RectF(float(src.left), float(src.top), float(src.right - src.left), float(src.bottom - src.top)),
             Gdiplus::RectF(float(x), float(y), float(cx), float(cy)));
}

bool CImg::EncodeAsJpeg(std::vector<uint8_t>& bytes, int quality) const {
  // `copy` is declared out here because `source` may point to it until the encoding is over. The
  // image itself keeps its format.
  const CImage* source = this;
  CImage copy;
  if (GetBPP() != 24 || !IsDIBSection()) {
    if (IsNull() || !CopyInto24Bit(*this, 0, 0, GetWidth(), GetHeight(), copy)) return false;
    source = &copy;
  }
  return EncodeJpeg(source->Pixels(), quality, bytes);
}

bool CImg::SaveAsJpeg(const std::wstring& path, int quality) const {
  std::vector<uint8_t> bytes;
  // The target is written after the whole picture is encoded, so a failed encoding leaves an
  // existing file alone.
  return EncodeAsJpeg(bytes, quality) && WriteFileData(path, bytes.data(), bytes.size());
}

bool LoadImageFile(const std::wstring& path, CImg* img) { return img->LoadScaled(path, nullptr, false, 0, nullptr); }

bool LoadImageFileGetSize(const std::wstring& path, CImg* img, SIZE* size) {
  return img->LoadScaled(path, nullptr, false, 0, size);
}

bool LoadImageFromMemory(const void* data, size_t size, SIZE* want, CImg* img) {
  CImage decoded;
  const bool wanted = HasSize(want);
  // The JPEG library is tried just when a size is wanted; what it refuses goes to GDI+, as do
  // pictures wanted at their own size.
  bool have = wanted && DecodeJpegBytes(data, size, SIZE{}, decoded);
  if (!have && !decoded.LoadFromMemory(data, size)) return false;
  const SIZE decodedSize = SizeOf(decoded);
  TakeOver(img, decoded);
  if (!wanted) return true;
  // `want` is a box here and the shape is kept: 1000 by 500 in a 200 by 200 box gives a 200 by 100
  // picture, and `*want` then reads 1000 by 500.
  SIZE fitted = decodedSize;
  ScaleToFit(&fitted, want->cx, want->cy, true);
  if (fitted.cx != decodedSize.cx || fitted.cy != decodedSize.cy) img->Resample(fitted, 0);
  *want = decodedSize;
  return true;
}

bool LoadImageFromStream(const void* data, size_t size, CImg* img) {
  CImage decoded;
  if (!decoded.LoadFromMemory(data, size)) return false;
  TakeOver(img, decoded);
  return true;
}

bool GetImageSize(const std::wstring& path, SIZE* size) {
  std::vector<uint8_t> bytes;
  if (!ReadFileStart(path, kHeaderReadBytes, bytes)) return false;
  PixelSize found;
  bool ok = ReadImageHeaderSize(bytes.data(), bytes.size(), found);
  // Fewer bytes than the limit mean the file was read whole, so a second read could find nothing
  // new. Only a JPEG that filled the first read is loaded in full.
  if (!ok && bytes.size() == kHeaderReadBytes &&
      SniffImageFormat(bytes.data(), bytes.size()) == ImageFormat::kJpeg) {  // APPn blocks longer than the first read
    unsigned char* data = nullptr;
    size_t length = 0;
    if (!LoadFileData(path, data, length)) return false;
    ok = ReadImageHeaderSize(data, length, found);
    free(data);
  }
  if (!ok) return false;
  *size = ToSize(found);
  return true;
}

bool IsReadableImage(const std::wstring& path) {
  SIZE size = {};
  // A readable header decides without decoding the pixels, so damage further back goes unnoticed.
  // Formats the header reader does not know cost a full decode.
  if (GetImageSize(path, &size)) return size.cx > 0 && size.cy > 0;
  CImage image;
  return image.Load(path) && image.GetWidth() > 0 && image.GetHeight() > 0;
}

// The caller owns the result; null when no icon was found or it could not be drawn.
CImg* GetFileIconImage(const std::wstring& path) {
  wchar_t buffer[MAX_PATH] = {};
  // The call below may write the icon's own path back, so it needs a writable buffer of MAX_PATH
  // characters. A path that does not fit leaves the buffer empty.
  if (path.size() < MAX_PATH) wcscpy(buffer, path.c_str());
  WORD index = 0;
  HICON icon = ExtractAssociatedIconW(nullptr, buffer, &index);
  if (!icon) {  // Wine gives none for any type; the shell's file-type icon serves
    SHFILEINFOW info{};
    // With SHGFI_USEFILEATTRIBUTES the shell goes by the name's extension and does not open the
    // file.
    if (SHGetFileInfoW(path.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_ICON | SHGFI_LARGEICON | SHGFI_USEFILEATTRIBUTES))
      icon = info.hIcon;
  }
  if (!icon) return nullptr;
  auto img = std::make_unique<CImg>();
  // A new section is black, which would show through the icon's transparent parts; hence the white
  // ground.
  bool ok = img->Create(32, 32, 24) && FillImage(img.get(), 32, 32, RGB(255, 255, 255));
  if (ok) {
    HDC dc = img->GetDC();
    ok = DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL) != FALSE;
    img->ReleaseDC();
  }
  // Both sources give an icon that belongs to us, so it is destroyed whether or not the drawing
  // worked.
  DestroyIcon(icon);
  return ok ? img.release() : nullptr;
}

bool ConvertTo24Bit(CImg* img) {
  if (img->IsNull()) return false;
  if (img->GetBPP() == 24) return true;
  CImage copy;
  if (!CopyInto24Bit(*img, 0, 0, img->GetWidth(), img->GetHeight(), copy)) return false;
  img->Swap(copy);
  return true;
}

bool ConvertToDibSection(CImg* img) {
  if (img->IsNull()) return false;
  // A section of any depth passes unchanged; a device-dependent bitmap becomes a 24-bit section.
  if (img->IsDIBSection()) return true;
  CImage copy;
  if (!CopyInto24Bit(*img, 0, 0, img->GetWidth(), img->GetHeight(), copy)) return false;
  img->Swap(copy);
  return true;
}

bool FlipImageVertical(CImg* img) {
  if (img->IsNull() || img->GetBPP() < 8) return false;
  if (!img->IsDIBSection() && !ConvertToDibSection(img)) return false;
  CImage flipped;
  if (!flipped.Create(img->GetWidth(), img->GetHeight(), img->GetBPP())) return false;
  // The palette is kept beside the rows, and Create gives a grey one, so without this step an
  // 8-bit colour picture would turn grey.
  if (img->GetBPP() == 8) {
    RGBQUAD colours[256];
    HDC from = img->GetDC();
    HDC to = flipped.GetDC();
    const UINT n = GetDIBColorTable(from, 0, 256, colours);
    if (n) SetDIBColorTable(to, 0, n, colours);
    flipped.ReleaseDC();
    img->ReleaseDC();
  }
  // Padding included; both sections have the same width and depth, hence equal strides. Going
  // through GetPixelAddress makes the direction of the rows in memory irrelevant: of 100 rows, row
  // 0 goes to 99.
  const size_t rowBytes = static_cast<size_t>(std::abs(img->GetPitch()));
  const int height = img->GetHeight();
  for (int y = 0; y < height; ++y)
    std::memcpy(flipped.GetPixelAddress(0, height - 1 - y), img->GetPixelAddress(0, y), rowBytes);
  img->Swap(flipped);
  return true;
}

// The caller owns the copy, which is 24-bit whatever the source was; null for an empty source or
// area.
CImg* CopyImageRect(const CImg* src, const RECT& rect) {
  auto img = std::make_unique<CImg>();
  if (!src || src->IsNull() ||
      !CopyInto24Bit(*src, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, *img))
    return nullptr;
  return img.release();
}

CImg* DuplicateImage(const CImg* img) {
  if (!img) return nullptr;
  return CopyImageRect(img, RECT{0, 0, img->GetWidth(), img->GetHeight()});
}

bool CaptureScreenRect(CImg* img, const RECT& rect) {
  const int cx = rect.right - rect.left;
  const int cy = rect.bottom - rect.top;
  if (cx <= 0 || cy <= 0) return false;
  // Straight into a 24-bit DIB section: converting a screen-compatible
  // bitmap afterwards costs ten times the copy. One the image already has at
  // this size is used again: fresh memory costs more to touch than the copy.
  const bool reuse = img->GetBPP() == 24 && img->IsDIBSection() && img->GetWidth() == cx && img->GetHeight() == cy;
  CImg shot;
  // With `reuse` the screen lands in `img` itself, `shot` stays empty and the final swap is
  // skipped.
  CImage& target = reuse ? static_cast<CImage&>(*img) : shot;
  if (!reuse && !shot.Create(cx, cy, 24)) return false;
  HDC screen = ::GetDC(nullptr);
  HDC dc = target.GetDC();
  // Left and top may be negative, on a monitor to the left of or above the primary one.
  bool ok = screen && dc && ::BitBlt(dc, 0, 0, cx, cy, screen, rect.left, rect.top, SRCCOPY) != FALSE;
  if (dc) target.ReleaseDC();
  if (screen) ::ReleaseDC(nullptr, screen);
  if (!ok) return false;
  if (!reuse) img->Swap(shot);
  return true;
}

bool FillImage(CImg* img, int cx, int cy, COLORREF colour) {
  HDC dc = img->GetDC();
  if (!dc) return false;
  HBRUSH brush = CreateSolidBrush(colour);
  RECT rect{0, 0, cx, cy};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  img->ReleaseDC();
  return true;
}

bool GetImageExtensions(std::vector<std::wstring>& extensions) {
  return InitGDIPlus::Start() && GetDecoderExtensions(extensions);
}

bool FilterImageFiles(std::vector<std::wstring>& paths, const std::vector<std::wstring>* extraExtensions) {
  if (paths.empty()) return false;
  std::vector<std::wstring> known;
  // Without the decoder list the paths are left as they were.
  if (!GetImageExtensions(known)) return false;
  if (extraExtensions) known.insert(known.end(), extraExtensions->begin(), extraExtensions->end());
  std::erase_if(paths, [&](const std::wstring& path) {
    const wchar_t* name = PathFindFileNameW(path.c_str());
    // These exact names, case included, are kept ahead of the extension test, which would drop
    // them because they have no extension.
    for (const wchar_t* marker : {L"@FrCvr@", L"@SpCvr@", L"@BkCvr@"}) {
      if (wcscmp(name, marker) == 0) return false;
    }
    const wchar_t* ext = PathFindExtensionW(path.c_str());
    // Names without an extension go. The comparison includes the dot and ignores case, so extra
    // extensions must be given as ".abc".
    return !*ext || std::none_of(known.begin(), known.end(),
                                 [&](const std::wstring& k) { return _wcsicmp(k.c_str(), ext) == 0; });
  });
  return !paths.empty();
}

void PrimeImageCodecs() {
  std::wstring path;
  MakeTempFileName(path, L".jpg");
  CImg image;
  // Save and the load below take GDI+'s encoder and decoder, as no size is wanted. Failures are
  // ignored, since the picture itself is of no use.
  if (image.Create(100, 100, 24) && FillImage(&image, 100, 100, RGB(255, 255, 255)) && image.Save(path)) {
    CImg loaded;
    loaded.LoadScaled(path, nullptr, false, 0, nullptr);
  }
  DeleteFileW(path.c_str());  // our own probe picture in the temporary folder
}

void ScaleToFit(SIZE* size, int cx, int cy, bool enlarge) { *size = ToSize(FitSize(ToPixelSize(*size), cx, cy, enlarge)); }

void ScaleToFill(SIZE* size, int cx, int cy) { *size = ToSize(FillSize(ToPixelSize(*size), cx, cy)); }

bool RotateJpegLossless(const std::wstring& srcPath, const std::wstring& dstPath, int transform) {
  // The turned picture is complete in memory before anything is written, so a failed transform
  // leaves the destination as it was.
  std::vector<uint8_t> rotated;
  {
    FileReader reader(srcPath);  // closed before the destination, which may be the same file, is written
    if (!reader.Usable()) return false;
    try {
      // Adds 64 KB of headroom: a 3,000,000-byte source reserves 3,065,536. Failing to reserve is
      // not an error.
      rotated.reserve(size_t(reader.Length()) + (64u << 10));  // a turned file is about as long as its source
    } catch (const std::exception&) {
      // It grows as it is written.
    }
    // The number is cast without a check, so callers must pass a value of JpegTransform.
    if (!TransformJpegLossless(reader, static_cast<JpegTransform>(transform), rotated)) return false;
  }
  return WriteFileData(dstPath, rotated.data(), rotated.size());
}
