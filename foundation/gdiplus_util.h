// GDI+ helpers of the image code: memory streams, encoders by type and
// encoding into bytes. They know GDI+ only; the image class (image.h) uses
// them and makes its own GDI+ bitmaps.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <string>
#include <vector>

// A stream over a copy of the bytes; the caller releases it.
IStream* CreateMemoryStream(const void* data, size_t size);

bool FindEncoderByMime(const wchar_t* mimeType, CLSID& clsid);
// The encoder whose extension list holds `extension` (".png"), any case.
bool FindEncoderByExtension(const wchar_t* extension, CLSID& clsid);
// Every extension the installed decoders name, in their own (upper) case.
bool GetDecoderExtensions(std::vector<std::wstring>& extensions);

bool SaveGdiplusImage(Gdiplus::Image& image, const CLSID& encoder, const Gdiplus::EncoderParameters* parameters,
                      std::string& bytes);
