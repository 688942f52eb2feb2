#include "editor/viewers/image_slideshow_decode.h"

#include <algorithm>

#include "foundation/img.h"
#include "foundation/whole_file.h"
#include "foundation/portable/image_fit.h"

namespace imageslideshow {
namespace {

void ToBgrx(const BgrPixels& from, BgrxImage& to) {
  to.width = from.width;
  to.height = from.height;
  to.pixels.resize(size_t(from.width) * size_t(from.height));
  for (int32_t y = 0; y < from.height; ++y) {
    const uint8_t* src = from.Row(y);
    uint32_t* dst = to.pixels.data() + size_t(from.width) * size_t(y);
    for (int32_t x = 0; x < from.width; ++x, src += 3)
      dst[x] = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
  }
}

}  // namespace

// A photo of any kind the editor imports, decoded on a worker thread no
// larger than the box: JPEGs (colour, grey and CMYK) by the library's reduced
// decode, every other kind (PNG, BMP, GIF, TIFF...) through the system's
// decoders, resampled to the size the box needs; what is not a picture fails. `file`, `rows` and `image`
// keep their memory for the next photo: fresh pages cost more to touch than
// the decode's own work on them.
bool DecodeSlide(const std::wstring& path, int boxW, int boxH, std::vector<uint8_t>& file, ReusedBgrAllocator& rows,
                 BgrxImage& image) {
  if (!ReadWholeFile(path, file, MaxDecodedBytes()) || file.empty()) return false;
  JpegHeader header;
  JpegDecodeResult result;
  if (ReadJpegHeader(file.data(), file.size(), header)) {
    if (!DecodeJpegScaled(file.data(), file.size(), FitSize(header.size, boxW, boxH, false), rows, result))
      return false;
    ToBgrx(rows.pixels(), image);
    return true;
  }
  CImg picture;
  // From the bytes already read, by the system's decoders alone: a file that
  // is no picture (a PDF among the photos) fails and the show passes it by,
  // where a load by path would stand its file-type icon in for it.
  if (!LoadImageFromStream(file.data(), file.size(), &picture) || picture.GetWidth() <= 0 || picture.GetHeight() <= 0)
    return false;
  const PixelSize fitted = FitSize({int32_t(picture.GetWidth()), int32_t(picture.GetHeight())}, boxW, boxH, false);
  if ((fitted.cx != picture.GetWidth() || fitted.cy != picture.GetHeight()) &&
      !picture.Resample(SIZE{fitted.cx, fitted.cy}, 0))
    return false;
  if (picture.GetBPP() != 24) return false;
  ToBgrx(picture.Pixels(), image);
  return true;
}

}  // namespace imageslideshow
