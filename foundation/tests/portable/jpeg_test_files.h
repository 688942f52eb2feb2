// JPEG files for the image tests, written straight through libjpeg (not
// through the code under test), and an EXIF block with a thumbnail built
// byte by byte from the TIFF layout.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace jpegtest {

struct Options {
  int width = 64;
  int height = 48;
  int components = 3;    // 1 grey, 3 YCbCr, 4 CMYK
  int hSampling = 2;     // luma sampling factors (chroma is 1x1)
  int vSampling = 2;
  bool progressive = false;
  std::string app1;      // a whole APP1 payload ("Exif\0\0...") written first
  std::vector<uint8_t> fill;  // one sample per component for every pixel (else the ramps)
};

// Diagonal ramps, a different one per channel.
inline uint8_t Sample(int x, int y, int c) { return static_cast<uint8_t>((x * 3 + y * 2 + c * 80) & 0xFF); }

inline std::string Write(const Options& o) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = o.width;
  cinfo.image_height = o.height;
  cinfo.input_components = o.components;
  cinfo.in_color_space = o.components == 1 ? JCS_GRAYSCALE : o.components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (o.components == 3) {
    cinfo.comp_info[0].h_samp_factor = o.hSampling;
    cinfo.comp_info[0].v_samp_factor = o.vSampling;
  }
  if (o.progressive) jpeg_simple_progression(&cinfo);
  if (!o.app1.empty()) cinfo.write_JFIF_header = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  if (!o.app1.empty())
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(o.app1.data()),
                      static_cast<unsigned>(o.app1.size()));
  std::vector<uint8_t> row(static_cast<size_t>(o.width) * o.components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = static_cast<int>(cinfo.next_scanline);
    for (int x = 0; x < o.width; ++x)
      for (int c = 0; c < o.components; ++c)
        row[static_cast<size_t>(x) * o.components + c] =
            o.fill.size() == static_cast<size_t>(o.components) ? o.fill[static_cast<size_t>(c)] : Sample(x, y, c);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(buffer), length);
  free(buffer);
  return out;
}

// "Exif\0\0" + little- or big-endian TIFF: IFD0 with one entry
// (Orientation), IFD1 with JPEGInterchangeFormat / ...Length, then the
// thumbnail bytes.
inline std::string ExifWithThumbnail(const std::string& thumbnail, bool bigEndian) {
  std::string t;
  auto u16 = [&](unsigned v) {
    if (bigEndian) t += {char(v >> 8), char(v)};
    else t += {char(v), char(v >> 8)};
  };
  auto u32 = [&](uint32_t v) {
    if (bigEndian) { u16(v >> 16); u16(v & 0xFFFF); }
    else { u16(v & 0xFFFF); u16(v >> 16); }
  };
  t += bigEndian ? "MM" : "II";
  u16(42);
  u32(8);
  // IFD0 at 8: one entry, next IFD at 8 + 2 + 12 + 4 = 26.
  u16(1);
  u16(0x0112); u16(3); u32(1); u16(1); u16(0);
  u32(26);
  // IFD1 at 26: three entries, ends at 26 + 2 + 36 + 4 = 68.
  u16(3);
  u16(0x0103); u16(3); u32(1); u16(6); u16(0);
  u16(0x0201); u16(4); u32(1); u32(68);
  u16(0x0202); u16(4); u32(1); u32(static_cast<uint32_t>(thumbnail.size()));
  u32(0);
  t += thumbnail;
  return std::string("Exif\0\0", 6) + t;
}

// A JPEG whose frame header claims width x height and whose data ends right
// after the scan header.
inline std::string BareHeader(uint16_t width, uint16_t height) {
  const unsigned char bytes[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, uint8_t(height >> 8), uint8_t(height),
                                 uint8_t(width >> 8), uint8_t(width), 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x00,
                                 0x03, 0x11, 0x00, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03,
                                 0x11, 0x00, 0x3F, 0x00};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The folder of the files made by make_jpeg_fixtures.sh (BW_JPEG_FIXTURES),
// in the form this program opens.
inline std::string FixtureDir() {
  const char* dir = std::getenv("BW_JPEG_FIXTURES");
  if (!dir) return {};
  std::string path(dir);
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') path = "Z:" + path;  // Wine's drive for the Unix root
#endif
  return path + "/";
}

inline std::string ReadFile(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// 834 bytes of a progressive file whose header declares 12312 x 44816
// pixels (552 megapixels), kept among the inputs the jpeg_file fuzz target
// replays: the library would fill 656 MB of coefficients for it and walk them
// for seconds.
inline std::string HugeProgressive() {
  std::string path = BW_TEST_SOURCE_DIR "/../fuzz/crashes/jpeg_file/progressive-12312x44816";
#ifdef _WIN32
  path = "Z:" + path;
#endif
  return ReadFile(path);
}

}  // namespace jpegtest
