// The photo slideshow's decoding: each photo is decoded on a thread of its
// own, no larger than the screen needs, into the texture's pixel layout.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "foundation/portable/jpeg_codec.h"

namespace imageslideshow {

// The decoder's rows, kept from photo to photo: a decode of the same size
// writes into pages already there.
class ReusedBgrAllocator : public BgrPixelsAllocator {
 public:
  BgrPixels Allocate(int32_t width, int32_t height) override {
    if (width <= 0 || height <= 0) return {};
    rows_.resize(size_t(width) * 3 * size_t(height));
    pixels_ = BgrPixels{rows_.data(), ptrdiff_t(width) * 3, width, height};
    return pixels_;
  }
  const BgrPixels& pixels() const { return pixels_; }

 private:
  std::vector<uint8_t> rows_;
  BgrPixels pixels_;
};

// A decoded photo in the texture's layout: 4-byte pixels (blue, green, red,
// unused), rows of width * 4 bytes. Converted on the decoder's thread so the
// loop only copies rows.
struct BgrxImage {
  std::vector<uint32_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
  const uint32_t* Row(int32_t y) const { return pixels.data() + size_t(width) * size_t(y); }
};

bool DecodeSlide(const std::wstring& path, int boxW, int boxH, std::vector<uint8_t>& file, ReusedBgrAllocator& rows,
                 BgrxImage& image);

// One photo decoded on a thread of its own; the show never waits for it.
struct SlideDecode {
  std::thread thread;
  std::atomic<bool> done{false};
  int index = -1;  // -1: none
  int boxW = 0, boxH = 0;
  bool ok = false;  // read once `done`
  std::vector<uint8_t> file;
  ReusedBgrAllocator rows;
  BgrxImage image;

  bool Idle() const { return index == -1 || done; }
  // Only when idle: a running decode is never waited for on the show's thread.
  void Start(int photo, const std::wstring& path, int w, int h) {
    Finish();
    index = photo;
    boxW = w;
    boxH = h;
    done = false;
    ok = false;
    thread = std::thread([this, path] {
      try {
        ok = DecodeSlide(path, boxW, boxH, file, rows, image);
      } catch (...) {
        ok = false;
      }
      done = true;
    });
  }
  void Finish() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace imageslideshow
