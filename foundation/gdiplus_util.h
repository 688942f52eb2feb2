// GDI+ helpers of the image code: memory streams, encoders by type and the
// view of our bitmaps as GDI+ bitmaps.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <string>
#include <vector>

class CImage;

// A stream over a copy of the bytes; the caller releases it.
IStream* CreateMemoryStream(const void* data, size_t size);

bool FindEncoderByMime(const wchar_t* mimeType, CLSID& clsid);
// The encoder whose extension list holds `extension` (".png"), any case.
bool FindEncoderByExtension(const wchar_t* extension, CLSID& clsid);
// Every extension the installed decoders name, in their own (upper) case.
bool GetDecoderExtensions(std::vector<std::wstring>& extensions);

// A GDI+ bitmap over the image's own pixels (24 or 32 bits per pixel DIB
// sections) or over a copy (other bitmaps); null on failure. The image must
// outlive it.
Gdiplus::Bitmap* MakeGdiplusBitmap(const CImage& image);

bool SaveGdiplusImage(Gdiplus::Image& image, const CLSID& encoder, const Gdiplus::EncoderParameters* parameters,
                      std::string& bytes);
