// The bitmap holder under every image of the programs: one GDI bitmap
// (normally a device-independent section whose pixels we can reach) with its
// size, row pitch and depth, and a memory DC shared by all users of the image.
// Loading and saving go through GDI+; the pixels are always copied into our
// own bitmap, so no file stays open after a load.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "foundation/portable/bgr_pixels.h"

namespace Gdiplus {
class Bitmap;
}

class CImage {
 public:
  CImage() = default;
  virtual ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  // A bottom-up DIB section of 8 (grey palette), 16, 24 or 32 bits per pixel,
  // zero-filled. False (and the image unchanged) for sizes that are not
  // positive or larger than a decoder may produce. A large one is the memory
  // of one destroyed before when there is one of its size (fresh memory costs
  // more to touch than clearing it).
  bool Create(int width, int height, int bitsPerPixel);
  void Destroy();
  // Takes ownership of a bitmap (a DIB section or a device-dependent one).
  void Attach(HBITMAP bitmap);
  HBITMAP Detach();
  // Exchanges the bitmaps of two images (neither may have its DC out).
  void Swap(CImage& other);

  bool IsNull() const { return bitmap_ == nullptr; }
  HBITMAP GetBitmap() const { return bitmap_; }
  operator HBITMAP() const { return bitmap_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetBPP() const { return bpp_; }
  // Bytes from one row to the next, negative for bottom-up bitmaps.
  int GetPitch() const { return pitch_; }
  bool IsDIBSection() const { return bits_ != nullptr; }
  // The top row's first pixel; null for a device-dependent bitmap.
  void* GetBits() const { return bits_; }
  void* GetPixelAddress(int x, int y) const;
  // The pixels of a 24-bit DIB section; an empty view otherwise.
  BgrPixels Pixels() const;

  // The image's memory DC with its bitmap selected; every GetDC needs one
  // ReleaseDC. Not for use by two threads at once.
  HDC GetDC() const;
  void ReleaseDC() const;

  // Through GDI+ (every installed decoder): 24 bits per pixel, 32 when the
  // picture has an alpha channel.
  bool Load(const std::wstring& path);
  bool LoadFromMemory(const void* data, size_t size);
  // The encoder chosen by the file's extension; the file is written beside
  // the target and then replaces it.
  bool Save(const std::wstring& path) const;
  // Encodes with the GDI+ encoder of the given MIME type ("image/png").
  bool SaveToBytes(const wchar_t* mimeType, std::string& bytes) const;

  bool BitBlt(HDC dc, int x, int y, DWORD rop = SRCCOPY) const;

 private:
  void ReadBitmapInfo();
  void ReleaseAllDCs();

  HBITMAP bitmap_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int pitch_ = 0;
  int bpp_ = 0;
  void* bits_ = nullptr;
  mutable HDC dc_ = nullptr;
  mutable int dcUses_ = 0;
  mutable HGDIOBJ dcOldBitmap_ = nullptr;
  bool created_ = false;  // made by Create: kept for another Create when destroyed
};

// A GDI+ bitmap over the image's own pixels (24 or 32 bits per pixel DIB
// sections) or over a copy (other bitmaps); null on failure. The image must
// outlive it.
Gdiplus::Bitmap* MakeGdiplusBitmap(const CImage& image);

// Lets go of the DIB sections kept for reuse (Create).
void ReleaseKeptBitmaps();

// Starts GDI+ once per process, from any thread; it stays up until the
// process ends.
class InitGDIPlus {
 public:
  virtual ~InitGDIPlus();
  static bool Start();

 private:
  InitGDIPlus() = default;
  static InitGDIPlus& Instance();
  ULONG_PTR token_ = 0;
  bool started_ = false;
};
