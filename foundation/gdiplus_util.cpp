/*
 * Wraps bytes in COM streams, saves GDI+ images as bytes and searches the codecs GDI+ has
 * installed. The two encoder lookups and the extension list share one walk over the codec table,
 * each passing it a lambda that returns true to stop. A CLSID found by a lookup is what the save
 * takes as its encoder. GDI+ must already be started when the codec functions or the save are
 * called.
 */
#include "foundation/gdiplus_util.h"

#include <cstring>
#include <cwctype>

namespace {

// True means `fn` accepted a codec; a failed query and an empty table give false, just as no match
// does.
template <typename Fn>
bool ForEachCodec(bool decoders, Fn fn) {
  UINT count = 0, bytes = 0;
  if ((decoders ? Gdiplus::GetImageDecodersSize(&count, &bytes) : Gdiplus::GetImageEncodersSize(&count, &bytes)) !=
          Gdiplus::Ok ||
      count == 0)
    return false;
  // Sized by `bytes`, not by `count`: the strings that the records point to lie in the same block.
  // They die with the buffer, so `fn` must copy what it keeps.
  std::vector<uint8_t> buffer(bytes);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if ((decoders ? Gdiplus::GetImageDecoders(count, bytes, codecs) : Gdiplus::GetImageEncoders(count, bytes, codecs)) !=
      Gdiplus::Ok)
    return false;
  for (UINT i = 0; i < count; ++i) {
    if (fn(codecs[i])) return true;
  }
  return false;
}

// "*.BMP;*.DIB" gives ".BMP", ".DIB".
std::vector<std::wstring> SplitExtensions(const wchar_t* list) {
  std::vector<std::wstring> out;
  std::wstring token;
  for (const wchar_t* p = list;; ++p) {
    // The terminating zero ends a token as a semicolon does, so the last extension is stored
    // before the loop breaks.
    if (*p == L';' || *p == 0) {
      if (!token.empty() && token[0] == L'.') out.push_back(token);
      token.clear();
      if (*p == 0) break;
    } else if (*p != L'*' && *p != L' ') {
      token += *p;
    }
  }
  return out;
}

}  // namespace

IStream* CreateMemoryStream(const void* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, data, size);
  GlobalUnlock(block);
  IStream* stream = nullptr;
  // TRUE makes the stream own the block and free it on its last release; only a failed call leaves
  // it to be freed here.
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
    GlobalFree(block);
    return nullptr;
  }
  return stream;
}

bool FindEncoderByMime(const wchar_t* mimeType, CLSID& clsid) {
  return ForEachCodec(false, [&](const Gdiplus::ImageCodecInfo& codec) {
    if (!codec.MimeType || _wcsicmp(codec.MimeType, mimeType) != 0) return false;
    clsid = codec.Clsid;
    return true;
  });
}

bool FindEncoderByExtension(const wchar_t* extension, CLSID& clsid) {
  if (!extension || !*extension) return false;
  return ForEachCodec(false, [&](const Gdiplus::ImageCodecInfo& codec) {
    if (!codec.FilenameExtension) return false;
    for (const std::wstring& ext : SplitExtensions(codec.FilenameExtension)) {
      if (_wcsicmp(ext.c_str(), extension) == 0) {
        clsid = codec.Clsid;
        return true;
      }
    }
    return false;
  });
}

bool GetDecoderExtensions(std::vector<std::wstring>& extensions) {
  ForEachCodec(true, [&](const Gdiplus::ImageCodecInfo& codec) {
    if (codec.FilenameExtension) {
      for (std::wstring& ext : SplitExtensions(codec.FilenameExtension)) extensions.push_back(std::move(ext));
    }
    // False keeps the walk going through every decoder, so the walk's own result says nothing
    // here.
    return false;
  });
  return !extensions.empty();
}

bool SaveGdiplusImage(Gdiplus::Image& image, const CLSID& encoder, const Gdiplus::EncoderParameters* parameters,
                      std::string& bytes) {
  IStream* stream = nullptr;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) return false;
  bool ok = image.Save(stream, &encoder, parameters) == Gdiplus::Ok;
  HGLOBAL block = nullptr;
  STATSTG stat{};
  // The length comes from Stat because the memory block itself may be larger than what was
  // written.
  if (ok) ok = SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && SUCCEEDED(GetHGlobalFromStream(stream, &block));
  if (ok) {
    const void* p = GlobalLock(block);
    ok = p != nullptr;
    if (ok) {
      bytes.assign(static_cast<const char*>(p), static_cast<size_t>(stat.cbSize.QuadPart));
      GlobalUnlock(block);
    }
  }
  // This frees the block too, so the bytes have to be copied out before it.
  stream->Release();
  return ok;
}
