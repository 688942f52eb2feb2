#include "foundation/portable/jpeg_codec.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "foundation/portable/exif_thumbnail.h"
#include "foundation/portable/jpeg_memory.h"
#include "foundation/portable/jpeg_segments.h"

#include <jpeglib.h>
#include <jerror.h>
extern "C" {
#include <transupp.h>
}

// The library's memory hooks, in place of its plain malloc ones: large blocks
// go through our pool, which keeps them for the next photo. The library
// never spills to a backing store; a request beyond max_memory_to_use fails.
extern "C" {
struct backing_store_struct;
void* jpeg_get_small(j_common_ptr, size_t size) { return malloc(size); }
void jpeg_free_small(j_common_ptr, void* object, size_t) { free(object); }
void* jpeg_get_large(j_common_ptr, size_t size) { return jpeg_memory::Take(size); }
void jpeg_free_large(j_common_ptr, void* object, size_t) { jpeg_memory::Give(object); }
size_t jpeg_mem_available(j_common_ptr cinfo, size_t, size_t most, size_t allocated) {
  const auto limit = static_cast<size_t>(cinfo->mem->max_memory_to_use);
  if (!limit) return most;
  return limit > allocated ? limit - allocated : 0;
}
void jpeg_open_backing_store(j_common_ptr cinfo, backing_store_struct*, long) { ERREXIT(cinfo, JERR_NO_BACKING_STORE); }
long jpeg_mem_init(j_common_ptr) { return 0; }
void jpeg_mem_term(j_common_ptr) {}
}

namespace {

// The library reports fatal errors through error_exit, which must not return:
// it jumps back to the function that set up the object. Functions that hold a
// jump point make no C++ objects with destructors after it.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  bool truncatedIsError;
  bool sawEnd;  // the data ended early (the library went on with an end marker)
};

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  // A file that ends early decodes with grey where the data is missing; a
  // loader takes that as a failure so that another decoder can try.
  if (level < 0 && err->pub.msg_code == JWRN_JPEG_EOF) {
    err->sawEnd = true;
    if (err->truncatedIsError) JumpBack(cinfo);
  }
  if (level < 0) err->pub.num_warnings++;
}

void SilentOutput(j_common_ptr) {}

jpeg_error_mgr* InitErrors(ErrorManager& err, bool truncatedIsError) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = JumpBack;
  err.pub.emit_message = EmitMessage;
  err.pub.output_message = SilentOutput;
  err.truncatedIsError = truncatedIsError;
  err.sawEnd = false;
  return &err.pub;
}

std::atomic<long> g_libraryMemoryLimit{0};

// Large arrays of the library (whole-image coefficient buffers of progressive
// files) are refused beyond this, as the decoded image is.
long LibraryMemoryLimit() {
  const long set = g_libraryMemoryLimit.load(std::memory_order_relaxed);
  if (set > 0) return set;
  return sizeof(void*) >= 8 ? 2047L * 1024 * 1024 : 768L * 1024 * 1024;
}

// One use of the library: the error manager its objects share and the
// objects it started, destroyed on every way out. Made before the caller's
// jump point:
//   jpeg_decompress_struct cinfo{};
//   JpegSession session(false);
//   if (setjmp(session.err.jump)) return false;
//   session.Start(cinfo);
class JpegSession {
 public:
  explicit JpegSession(bool truncatedIsError) { InitErrors(err, truncatedIsError); }
  ~JpegSession() {
    if (compress_) jpeg_destroy_compress(compress_);
    if (decompress_) jpeg_destroy_decompress(decompress_);
  }
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;
  void Start(jpeg_decompress_struct& cinfo) {
    cinfo.err = &err.pub;
    decompress_ = &cinfo;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = LibraryMemoryLimit();
  }
  // Every read of a photo starts here: a header beyond kMaxPhotoPixels is
  // refused before the library sizes anything by it (a few hundred bytes of
  // a progressive file can make it fill and walk gigabytes of coefficients).
  void ReadHeader(jpeg_decompress_struct& cinfo) {
    jpeg_read_header(&cinfo, TRUE);
    if (!IsPhotoPixelCount(cinfo.image_width, cinfo.image_height))
      ERREXIT1(&cinfo, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);
  }
  void Start(jpeg_compress_struct& cinfo) {
    cinfo.err = &err.pub;
    compress_ = &cinfo;
    jpeg_create_compress(&cinfo);
    cinfo.mem->max_memory_to_use = LibraryMemoryLimit();
  }
  ErrorManager err;

 private:
  jpeg_decompress_struct* decompress_ = nullptr;
  jpeg_compress_struct* compress_ = nullptr;
};

bool FitsLibrarySize(size_t size) { return size > 0 && size <= ULONG_MAX; }

uint64_t RowBytes(uint64_t width) { return (width * 3 + 3) & ~uint64_t{3}; }

bool HeaderOf(const uint8_t* data, size_t size, JpegHeader& header) {
  if (!FitsLibrarySize(size)) return false;
  jpeg_decompress_struct cinfo{};
  JpegSession session(false);
  if (setjmp(session.err.jump)) return false;
  session.Start(cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  session.ReadHeader(cinfo);
  header.size = {static_cast<int32_t>(cinfo.image_width), static_cast<int32_t>(cinfo.image_height)};
  header.components = cinfo.num_components;
  header.progressive = cinfo.progressive_mode != FALSE;
  return true;
}

// Grey photos come out as BGR through the library's own conversion; CMYK
// (and YCCK, which the library turns into CMYK) is converted here. Other
// component counts are refused.
bool DecodableComponents(const jpeg_decompress_struct& cinfo) {
  return cinfo.num_components == 1 || cinfo.num_components == 3 || cinfo.num_components == 4;
}

// One CMYK row into BGR. Adobe's writers store the inks inverted (0 is full
// ink), and every CMYK JPEG in the wild carries their marker.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned c = inverted ? cmyk[0] : 255u - cmyk[0], m = inverted ? cmyk[1] : 255u - cmyk[1],
                   y = inverted ? cmyk[2] : 255u - cmyk[2], k = inverted ? cmyk[3] : 255u - cmyk[3];
    bgr[0] = static_cast<uint8_t>((y * k + 127) / 255);
    bgr[1] = static_cast<uint8_t>((m * k + 127) / 255);
    bgr[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

// Decodes an image whose header has been read at 1/denominator into BGR
// pixels from the allocator. Runs inside the caller's jump point; false
// leaves the object to the caller.
bool ReadScaled(jpeg_decompress_struct& cinfo, int denominator, BgrPixelsAllocator& allocator, PixelSize& decoded) {
  if (!DecodableComponents(cinfo)) return false;
  const bool cmyk = cinfo.num_components == 4;
  JSAMPROW rows[16];
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(denominator);
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&cinfo);
  const uint64_t bytes = RowBytes(cinfo.output_width) * cinfo.output_height;
  if (cinfo.output_width == 0 || cinfo.output_height == 0 || bytes > MaxDecodedBytes()) return false;
  jpeg_start_decompress(&cinfo);
  const BgrPixels out =
      allocator.Allocate(static_cast<int32_t>(cinfo.output_width), static_cast<int32_t>(cinfo.output_height));
  if (!out.row0 || out.width != static_cast<int32_t>(cinfo.output_width) ||
      out.height != static_cast<int32_t>(cinfo.output_height))
    return false;
  if (cmyk) {
    // A row at a time through the library's own pool, freed with the object.
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * 4, 1);
    const bool inverted = cinfo.saw_Adobe_marker != FALSE;
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION y = cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, line, 1);
      CmykToBgr(line[0], out.Row(static_cast<int32_t>(y)), cinfo.output_width, inverted);
    }
  } else {
    while (cinfo.output_scanline < cinfo.output_height) {
      const JDIMENSION first = cinfo.output_scanline;
      const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - first);
      for (JDIMENSION i = 0; i < count; ++i) rows[i] = out.Row(static_cast<int32_t>(first + i));
      jpeg_read_scanlines(&cinfo, rows, count);
    }
  }
  jpeg_finish_decompress(&cinfo);
  decoded = {out.width, out.height};
  return true;
}

// Decodes at 1/denominator into pixels from the allocator.
bool DecodeAt(const uint8_t* data, size_t size, int denominator, BgrPixelsAllocator& allocator, PixelSize& decoded) {
  if (!FitsLibrarySize(size)) return false;
  jpeg_decompress_struct cinfo{};
  JpegSession session(true);
  if (setjmp(session.err.jump)) return false;
  session.Start(cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  session.ReadHeader(cinfo);
  return ReadScaled(cinfo, denominator, allocator, decoded);
}

// The embedded thumbnail, when it is a colour JPEG with the photo's aspect
// (within 2%): cameras letterbox thumbnails, and a photo turned without
// re-encoding keeps its old, unturned thumbnail.
bool UsableThumbnail(const uint8_t* data, size_t size, PixelSize photo, ByteRange& range, PixelSize& thumbSize) {
  JpegHeader thumb;
  if (!FindExifThumbnail(data, size, range) || !HeaderOf(data + range.offset, range.length, thumb)) return false;
  if (thumb.components != 3 || thumb.size.cx <= 0 || thumb.size.cy <= 0) return false;
  const int64_t a = int64_t{thumb.size.cx} * photo.cy;
  const int64_t b = int64_t{thumb.size.cy} * photo.cx;
  if ((a > b ? a - b : b - a) * 50 > b) return false;
  thumbSize = thumb.size;
  return true;
}

}  // namespace

uint64_t MaxDecodedBytes() { return sizeof(void*) >= 8 ? uint64_t{1} << 30 : uint64_t{384} << 20; }

bool ReadJpegHeader(const uint8_t* data, size_t size, JpegHeader& header) { return HeaderOf(data, size, header); }

bool DecodeJpegScaled(const uint8_t* data, size_t size, PixelSize want, BgrPixelsAllocator& allocator,
                      JpegDecodeResult& result) {
  JpegHeader header;
  if (!HeaderOf(data, size, header) || (header.components != 1 && header.components != 3 && header.components != 4))
    return false;
  ByteRange thumbRange;
  PixelSize thumbSize;
  const bool wantsReduction = ChooseJpegScale(header.size, {}, want) != JpegScale::kWhole;
  const bool hasThumbnail = wantsReduction && UsableThumbnail(data, size, header.size, thumbRange, thumbSize);
  JpegScale scale = ChooseJpegScale(header.size, thumbSize, want);
  PixelSize decoded;
  if (scale == JpegScale::kThumbnail && hasThumbnail) {
    if (!DecodeAt(data + thumbRange.offset, thumbRange.length, 1, allocator, decoded)) {
      scale = ChooseJpegScale(header.size, {}, want);
    }
  }
  if (scale != JpegScale::kThumbnail && !DecodeAt(data, size, JpegScaleDenominator(scale), allocator, decoded))
    return false;
  result.fullSize = header.size;
  result.decodedSize = decoded;
  result.scale = scale;
  return true;
}

namespace {

constexpr size_t kStreamPiece = 64 * 1024;

// The library's source manager over a reader, one piece in memory at a time.
// Until the header has been read it keeps every byte it passes on: the EXIF
// thumbnail lies before the scan and is looked for there as in a whole file.
struct StreamSource {
  jpeg_source_mgr pub;
  JpegByteReader* reader;
  uint8_t* piece;
  std::vector<uint8_t>* header;  // null once the header has been read
  bool ended;
};

StreamSource* SourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<StreamSource*>(cinfo->src); }

void StartStream(j_decompress_ptr) {}
void EndStream(j_decompress_ptr) {}

bool KeepHeaderBytes(StreamSource& src, size_t count) {
  try {
    src.header->insert(src.header->end(), src.piece, src.piece + count);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

boolean FillStream(j_decompress_ptr cinfo) {
  static const JOCTET kEnd[2] = {0xFF, JPEG_EOI};
  StreamSource& src = *SourceOf(cinfo);
  size_t got = src.ended ? 0 : src.reader->Read(src.piece, kStreamPiece);
  if (got == 0) {
    // What the library's memory source does past its last byte.
    src.ended = true;
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src.pub.next_input_byte = kEnd;
    src.pub.bytes_in_buffer = sizeof kEnd;
    return TRUE;
  }
  got = std::min(got, kStreamPiece);
  if (src.header && !KeepHeaderBytes(src, got)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  src.pub.next_input_byte = src.piece;
  src.pub.bytes_in_buffer = got;
  return TRUE;
}

void SkipStream(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr& src = *cinfo->src;
  if (count <= 0) return;
  while (count > static_cast<long>(src.bytes_in_buffer)) {
    count -= static_cast<long>(src.bytes_in_buffer);
    FillStream(cinfo);
  }
  src.next_input_byte += count;
  src.bytes_in_buffer -= static_cast<size_t>(count);
}

// The memory one piece is read into.
class StreamPiece {
 public:
  StreamPiece() {
    try {
      bytes_.resize(kStreamPiece);
    } catch (const std::bad_alloc&) {
    }
  }
  bool Ok() const { return !bytes_.empty(); }
  uint8_t* data() { return bytes_.data(); }

 private:
  std::vector<uint8_t> bytes_;
};

StreamSource MakeStreamSource(JpegByteReader& reader, StreamPiece& piece, std::vector<uint8_t>* header) {
  StreamSource src{};
  src.pub.init_source = StartStream;
  src.pub.fill_input_buffer = FillStream;
  src.pub.skip_input_data = SkipStream;
  src.pub.resync_to_restart = jpeg_resync_to_restart;
  src.pub.term_source = EndStream;
  src.reader = &reader;
  src.piece = piece.data();
  src.header = header;
  return src;
}

// The steps of the whole-bytes DecodeJpegScaled on one pass over the stream.
bool DecodeStream(StreamSource& src, PixelSize want, bool fitAspect, BgrPixelsAllocator& allocator,
                  JpegDecodeResult& result) {
  jpeg_decompress_struct cinfo{};
  JpegSession session(false);
  ErrorManager& err = session.err;
  if (setjmp(err.jump)) return false;
  session.Start(cinfo);
  cinfo.src = &src.pub;
  session.ReadHeader(cinfo);
  const std::vector<uint8_t>& header = *src.header;
  src.header = nullptr;
  if (!DecodableComponents(cinfo)) return false;
  const PixelSize full{static_cast<int32_t>(cinfo.image_width), static_cast<int32_t>(cinfo.image_height)};
  const PixelSize wanted = fitAspect && want.cx > 0 && want.cy > 0 ? FitSize(full, want.cx, want.cy, true) : want;
  JpegScale scale = ChooseJpegScale(full, {}, wanted);
  ByteRange thumbRange;
  PixelSize thumbSize;
  PixelSize decoded;
  bool done = false;
  if (scale != JpegScale::kWhole && UsableThumbnail(header.data(), header.size(), full, thumbRange, thumbSize)) {
    scale = ChooseJpegScale(full, thumbSize, wanted);
    if (scale == JpegScale::kThumbnail) {
      done = DecodeAt(header.data() + thumbRange.offset, thumbRange.length, 1, allocator, decoded);
      if (!done) scale = ChooseJpegScale(full, {}, wanted);
    }
  }
  if (!done) {
    // The whole form reads the header again with an early end as an error.
    if (err.sawEnd) longjmp(err.jump, 1);
    err.truncatedIsError = true;
    done = ReadScaled(cinfo, JpegScaleDenominator(scale), allocator, decoded);
  }
  if (!done) return false;
  result.fullSize = full;
  result.decodedSize = decoded;
  result.scale = scale;
  return true;
}

}  // namespace

bool DecodeJpegScaled(JpegByteReader& reader, PixelSize want, BgrPixelsAllocator& allocator,
                      JpegDecodeResult& result, bool fitAspect) {
  StreamPiece piece;
  std::vector<uint8_t> header;
  try {
    header.reserve(kStreamPiece);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!piece.Ok()) return false;
  StreamSource src = MakeStreamSource(reader, piece, &header);
  return DecodeStream(src, want, fitAspect, allocator, result);
}

namespace {

// The library's destination manager over a vector: a turned file is about as
// long as its source, so a caller that reserves that much has the output
// written once, into memory taken once. The vector is the caller's own (the
// library never holds a block of ours that a failure could leave freed or
// lost), and it outlives the jump point.
struct VectorDestination {
  jpeg_destination_mgr pub;  // first: the library hands back this address
  std::vector<uint8_t>* out;
};

JpegOutputGrowth g_outputGrowth = nullptr;

VectorDestination& DestinationOf(j_compress_ptr cinfo) { return *reinterpret_cast<VectorDestination*>(cinfo->dest); }

bool GrowVector(std::vector<uint8_t>& out, size_t size) {
  if (g_outputGrowth && !g_outputGrowth(size)) return false;
  try {
    out.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The vector grows a piece at a time within the capacity the caller chose,
// so that no page is touched before the encoder writes it, and beyond it by
// half again.
size_t NextVectorSize(const std::vector<uint8_t>& out) {
  const size_t used = out.size();
  const size_t wanted = used + std::max(used / 2, kStreamPiece);
  return used < out.capacity() ? std::min(wanted, std::max(out.capacity(), used + kStreamPiece)) : wanted;
}

void StartVector(j_compress_ptr cinfo) {
  VectorDestination& d = DestinationOf(cinfo);
  d.out->clear();
  if (!GrowVector(*d.out, NextVectorSize(*d.out))) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  d.pub.next_output_byte = d.out->data();
  d.pub.free_in_buffer = d.out->size();
}

boolean FullVector(j_compress_ptr cinfo) {
  VectorDestination& d = DestinationOf(cinfo);
  const size_t used = d.out->size();
  if (used > SIZE_MAX / 2 || !GrowVector(*d.out, NextVectorSize(*d.out))) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  d.pub.next_output_byte = d.out->data() + used;
  d.pub.free_in_buffer = d.out->size() - used;
  return TRUE;
}

void EndVector(j_compress_ptr cinfo) {
  VectorDestination& d = DestinationOf(cinfo);
  d.out->resize(d.out->size() - d.pub.free_in_buffer);
}

void UseVector(j_compress_ptr cinfo, VectorDestination& destination, std::vector<uint8_t>& out) {
  destination.pub.init_destination = StartVector;
  destination.pub.empty_output_buffer = FullVector;
  destination.pub.term_destination = EndVector;
  destination.out = &out;
  cinfo->dest = &destination.pub;
}

bool EncodeInto(const BgrPixels& pixels, int quality, std::vector<uint8_t>& out) {
  jpeg_compress_struct cinfo{};
  VectorDestination destination{};
  JpegSession session(false);
  if (setjmp(session.err.jump)) return false;
  session.Start(cinfo);
  UseVector(&cinfo, destination, out);
  cinfo.image_width = static_cast<JDIMENSION>(pixels.width);
  cinfo.image_height = static_cast<JDIMENSION>(pixels.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, std::clamp(quality, 0, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = pixels.Row(static_cast<int32_t>(cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

// A quarter turn never holds the turned image whole: the encoder asks for
// the turned block rows a band at a time, and each band is made from the
// source's coefficients when it is asked for, exactly as the library's own
// turn would have filled it. A 24-megapixel turn then touches 72 MB instead
// of 144 MB, and fresh memory is the larger part of a turn's time. The
// library still asks for the turned arrays; they are made one block each.
struct TurnedBands {
  bool clockwise;
  JDIMENSION xCrop, yCrop;  // in iMCUs, from the transform's set-up
  j_decompress_ptr src;
  jvirt_barray_ptr* srcArrays;
  jvirt_barray_ptr* dstArrays;
  JBLOCKARRAY band[MAX_COMPONENTS];
  JDIMENSION bandRows[MAX_COMPONENTS];
  jvirt_barray_ptr (*request)(j_common_ptr, int, boolean, JDIMENSION, JDIMENSION, JDIMENSION);
  JBLOCKARRAY (*access)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean);
};

TurnedBands& BandsOf(j_common_ptr cinfo) { return *static_cast<TurnedBands*>(cinfo->client_data); }

jvirt_barray_ptr RequestPlaceholder(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION, JDIMENSION,
                                    JDIMENSION maxAccess) {
  return BandsOf(cinfo).request(cinfo, pool, preZero, 1, maxAccess, maxAccess);
}

// Writes the transpose of `from` into `to`, negating odd rows (a turn to the
// right) or odd columns (to the left) when `mirror` is set.
void TurnBlock(const JCOEF* from, JCOEF* to, bool mirror, bool clockwise) {
  for (int i = 0; i < DCTSIZE; i++) {
    for (int j = 0; j < DCTSIZE; j++) {
      const JCOEF c = from[i * DCTSIZE + j];
      const bool negate = mirror && ((clockwise ? i : j) & 1);
      to[j * DCTSIZE + i] = static_cast<JCOEF>(negate ? -c : c);
    }
  }
}

void FillBand(j_compress_ptr dst, TurnedBands& t, int ci, JDIMENSION first, JDIMENSION count) {
  const jpeg_component_info& comp = dst->comp_info[ci];
  const auto h = static_cast<JDIMENSION>(comp.h_samp_factor);
  const auto v = static_cast<JDIMENSION>(comp.v_samp_factor);
  const auto src = reinterpret_cast<j_common_ptr>(t.src);
  // Partial iMCUs at the edge the mirror runs towards are transposed, not mirrored.
  const JDIMENSION xCrop = t.xCrop * h, yCrop = t.yCrop * v;
  const JDIMENSION mirrorLimit =
      t.clockwise ? t.src->output_height / (dst->max_h_samp_factor * DCTSIZE) * h
                  : t.src->output_width / (dst->max_v_samp_factor * DCTSIZE) * v;
  // Rows below the image in the last band are never read: the encoder pads with its own blocks.
  const JDIMENSION end = std::min(first + count, comp.height_in_blocks);
  for (JDIMENSION row = first; row < end; ++row) {
    JBLOCKROW out = t.band[ci][row - first];
    const bool rowMirrored = !t.clockwise && yCrop + row < mirrorLimit;
    for (JDIMENSION x = 0; x < comp.width_in_blocks; x += h) {
      const bool mirrored = t.clockwise ? xCrop + x < mirrorLimit : rowMirrored;
      const JDIMENSION srcRow = t.clockwise && mirrored ? mirrorLimit - xCrop - x - h : x + xCrop;
      JBLOCKARRAY from = t.src->mem->access_virt_barray(src, t.srcArrays[ci], srcRow, h, FALSE);
      for (JDIMENSION ox = 0; ox < h; ++ox) {
        const JCOEF* block;
        if (t.clockwise)
          block = mirrored ? from[h - ox - 1][row + yCrop] : from[ox][row + yCrop];
        else
          block = mirrored ? from[ox][mirrorLimit - yCrop - row - 1] : from[ox][row + yCrop];
        TurnBlock(block, out[x + ox], mirrored, t.clockwise);
      }
    }
  }
}

JBLOCKARRAY AccessTurned(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION first, JDIMENSION count,
                         boolean writable) {
  TurnedBands& t = BandsOf(cinfo);
  auto dst = reinterpret_cast<j_compress_ptr>(cinfo);
  for (int ci = 0; ci < dst->num_components; ++ci) {
    if (array != t.dstArrays[ci]) continue;
    if (count > t.bandRows[ci] || writable) ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    FillBand(dst, t, ci, first, count);
    return t.band[ci];
  }
  return t.access(cinfo, array, first, count, writable);
}

// After jpeg_write_coefficients: the encoder's reads of the turned arrays are
// answered from bands.
void StartTurnedBands(j_compress_ptr dst, TurnedBands& t) {
  for (int ci = 0; ci < dst->num_components; ++ci) {
    const jpeg_component_info& comp = dst->comp_info[ci];
    const JDIMENSION h = static_cast<JDIMENSION>(comp.h_samp_factor);
    const JDIMENSION width = (comp.width_in_blocks + h - 1) / h * h;
    t.bandRows[ci] = static_cast<JDIMENSION>(comp.v_samp_factor);
    t.band[ci] = dst->mem->alloc_barray(reinterpret_cast<j_common_ptr>(dst), JPOOL_IMAGE, width, t.bandRows[ci]);
  }
  t.access = dst->mem->access_virt_barray;
  dst->client_data = &t;
  dst->mem->access_virt_barray = AccessTurned;
}

// Follows the library's jpegtran step by step, so that the output is the
// same file that "jpegtran -copy all -trim" writes. From the bytes in memory,
// or from `stream` when it is given.
bool TransformInto(const uint8_t* data, size_t size, StreamSource* stream, JpegTransform transform,
                   std::vector<uint8_t>& out) {
  jpeg_decompress_struct src{};
  jpeg_compress_struct dst{};
  VectorDestination destination{};
  JpegSession session(false);
  ErrorManager& err = session.err;
  if (setjmp(err.jump)) return false;
  session.Start(src);
  session.Start(dst);
  jpeg_transform_info options{};
  options.transform = static_cast<JXFORM_CODE>(transform);
  options.trim = TRUE;
  options.force_grayscale = FALSE;
  options.perfect = FALSE;
  options.crop = FALSE;
  if (stream)
    src.src = &stream->pub;
  else
    jpeg_mem_src(&src, data, static_cast<unsigned long>(size));
  jcopy_markers_setup(&src, JCOPYOPT_ALL);
  session.ReadHeader(src);
  TurnedBands bands{};
  const bool byBands = transform == JpegTransform::kRotate90 || transform == JpegTransform::kRotate270;
  if (byBands) {
    bands.clockwise = transform == JpegTransform::kRotate90;
    bands.request = src.mem->request_virt_barray;
    src.client_data = &bands;
    src.mem->request_virt_barray = RequestPlaceholder;
  }
  const bool requested = jtransform_request_workspace(&src, &options);
  if (byBands) src.mem->request_virt_barray = bands.request;
  if (!requested) longjmp(err.jump, 1);
  jvirt_barray_ptr* srcCoefficients = jpeg_read_coefficients(&src);
  jpeg_copy_critical_parameters(&src, &dst);
  jvirt_barray_ptr* dstCoefficients = jtransform_adjust_parameters(&src, &dst, srcCoefficients, &options);
  UseVector(&dst, destination, out);
  jpeg_write_coefficients(&dst, dstCoefficients);
  jcopy_markers_execute(&src, &dst, JCOPYOPT_ALL);
  if (byBands) {
    bands.xCrop = options.x_crop_offset;
    bands.yCrop = options.y_crop_offset;
    bands.src = &src;
    bands.srcArrays = srcCoefficients;
    bands.dstArrays = dstCoefficients;
    StartTurnedBands(&dst, bands);
  } else {
    jtransform_execute_transform(&src, &dst, srcCoefficients, &options);
  }
  jpeg_finish_compress(&dst);
  jpeg_finish_decompress(&src);
  return true;
}

}  // namespace

long SetJpegLibraryMemoryLimitForTesting(long bytes) {
  return g_libraryMemoryLimit.exchange(bytes > 0 ? bytes : 0);
}

JpegOutputGrowth SetJpegOutputGrowthForTesting(JpegOutputGrowth grow) {
  JpegOutputGrowth previous = g_outputGrowth;
  g_outputGrowth = grow;
  return previous;
}

bool EncodeJpeg(const BgrPixels& pixels, int quality, std::vector<uint8_t>& out) {
  if (!pixels.row0 || pixels.width <= 0 || pixels.height <= 0 || pixels.width > JPEG_MAX_DIMENSION ||
      pixels.height > JPEG_MAX_DIMENSION)
    return false;
  std::vector<uint8_t> encoded;
  if (!EncodeInto(pixels, quality, encoded)) return false;
  out.swap(encoded);
  return true;
}

bool TransformJpegLossless(const uint8_t* data, size_t size, JpegTransform transform, std::vector<uint8_t>& out) {
  const int code = static_cast<int>(transform);
  if (!FitsLibrarySize(size) || code < 0 || code > 7) return false;
  std::vector<uint8_t> turned;
  if (!TransformInto(data, size, nullptr, transform, turned)) return false;
  out.swap(turned);
  return true;
}

bool TransformJpegLossless(JpegByteReader& reader, JpegTransform transform, std::vector<uint8_t>& out) {
  const int code = static_cast<int>(transform);
  if (code < 0 || code > 7) return false;
  StreamPiece piece;
  if (!piece.Ok()) return false;
  StreamSource src = MakeStreamSource(reader, piece, nullptr);
  std::vector<uint8_t> turned;
  try {
    turned.reserve(out.capacity());
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!TransformInto(nullptr, 0, &src, transform, turned)) return false;
  out.swap(turned);
  return true;
}
