// CImg, the one image type of the programs (a 24-bit DIB section for all
// photos, covers, thumbnails, rendered pages and captures), with its loaders,
// conversions, drawing, saving and size arithmetic.
//
// JPEG files are decoded by libjpeg-turbo directly at 1/2, 1/4 or 1/8 size
// (or from the embedded EXIF thumbnail) when a smaller size is wanted; every
// other picture, and every JPEG that decoder refuses (grey, CMYK, damaged),
// goes through GDI+. JPEG files are written by libjpeg-turbo.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/image.h"

constexpr int kJpegSaveQuality = 90;

class CImg : public CImage {
 public:
  ~CImg() override = default;

  // Loads `path`. With a wanted size (both sides non-zero) the picture is
  // brought to that size (fitted into it with its aspect when `fitAspect`),
  // and `want` returns the size that was decoded before resampling; without
  // one, `want` returns the picture's size. `loaded` (optional) returns the
  // picture's full size. Quality: 0 bicubic, 1 bilinear, 2 nearest.
  // On failure the image is left as it was.
  bool LoadScaled(const std::wstring& path, SIZE* want, bool fitAspect, int quality, SIZE* loaded);

  // Replaces the bitmap by a 24-bit copy scaled to `size`; on failure the old
  // bitmap stays.
  bool Resample(SIZE size, int quality);

  // Through GDI+, high-quality bicubic.
  void DrawHighQuality(HDC dc, const RECT& dst) const;
  void DrawPartHighQuality(HDC dc, const RECT& src, int x, int y, int cx, int cy) const;

  // True only when the whole file was written (beside the target, then
  // replacing it).
  bool SaveAsJpeg(const std::wstring& path, int quality = kJpegSaveQuality) const;
  // The JPEG file's bytes, for a caller that writes them itself.
  bool EncodeAsJpeg(std::vector<uint8_t>& bytes, int quality = kJpegSaveQuality) const;
};

bool LoadImageFile(const std::wstring& path, CImg* img);
bool LoadImageFileGetSize(const std::wstring& path, CImg* img, SIZE* size);
// An encoded picture in memory: with a wanted size, a colour JPEG is decoded
// whole by libjpeg-turbo and then fitted into `want` (bicubic), and `want`
// returns the decoded size; everything else loads through GDI+.
bool LoadImageFromMemory(const void* data, size_t size, SIZE* want, CImg* img);
bool LoadImageFromStream(const void* data, size_t size, CImg* img);
// Pixel size without decoding, from the JPEG, PNG, GIF or BMP header (found
// by the file's signature); false for other files.
bool GetImageSize(const std::wstring& path, SIZE* size);
// Whether a decoder of ours reads the file, judged by its bytes and not its
// name: a JPEG, PNG, GIF or BMP header, else a whole load through the
// system's decoders (TIFF and the rest).
bool IsReadableImage(const std::wstring& path);
// A new 32 x 32 image, white, with the file's associated icon drawn on it;
// null when the file has no icon.
CImg* GetFileIconImage(const std::wstring& path);

bool ConvertTo24Bit(CImg* img);
bool ConvertToDibSection(CImg* img);
bool FlipImageVertical(CImg* img);
// New 24-bit images; null when they cannot be made.
CImg* CopyImageRect(const CImg* src, const RECT& rect);
CImg* DuplicateImage(const CImg* img);
// The screen rectangle as a 24-bit DIB section; the image's own bitmap is
// used again when it already is one of that size.
bool CaptureScreenRect(CImg* img, const RECT& rect);
bool FillImage(CImg* img, int cx, int cy, COLORREF colour);

// The extensions (".JPG", with the dot) of every installed GDI+ decoder.
bool GetImageExtensions(std::vector<std::wstring>& extensions);
// Keeps the paths whose extension is a picture's or one of `extraExtensions`,
// and the cover markers "@FrCvr@", "@SpCvr@", "@BkCvr@".
bool FilterImageFiles(std::vector<std::wstring>& paths, const std::vector<std::wstring>* extraExtensions);
// Starts GDI+ and runs one save and load, before threads and drawing use them.
void PrimeImageCodecs();

// Keeps the aspect and fits inside cx x cy (a size that fits stays unless
// `enlarge`); ScaleToFill covers cx x cy. A size with a zero side stays.
void ScaleToFit(SIZE* size, int cx, int cy, bool enlarge);
void ScaleToFill(SIZE* size, int cx, int cy);

// The library's transformation codes that the editor uses.
constexpr int kJpegRotateRight = 5;
constexpr int kJpegRotateLeft = 7;
// Turns or flips a JPEG without re-encoding it (transformation codes 0..7),
// writing `dstPath` beside itself and then replacing it; `dstPath` may be
// `srcPath`. On failure no destination is written and an existing one stays.
bool RotateJpegLossless(const std::wstring& srcPath, const std::wstring& dstPath, int transform);
