// The shooting information of a photo file: EXIF rows in the system's
// language, and the shooting date used to sort photos.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/portable/exif_reader.h"

// One row of a photo's information. Rows come from malloc; the owner of the
// array frees each with free (FreeExifInfo).
struct _EXIFINFO {
  int32_t kind;  // ExifRowKind: 1 file and main image, 2 EXIF and maker note, 3 thumbnail
  wchar_t label[256];
  wchar_t value[256];
};

// Appends the rows of a JPEG file; 1 when the file exists and carries EXIF
// data near its start, else 0 with no rows appended.
int ReadExifInfo(const std::wstring& path, std::vector<_EXIFINFO*>& rows);
void FreeExifInfo(std::vector<_EXIFINFO*>& rows);

// The language of the rows: Japanese on a Japanese system.
ExifLanguage SystemExifLanguage();

// The shooting date as "2009-05-17 10:22:31": the EXIF original time, else
// the file's last-write time. False (and `out` untouched) only when neither
// is there.
bool GetShootingDate(const std::wstring& path, std::wstring& out);

// Orders two photo paths by GetShootingDate (UTF-16 code units): -1, 0, 1.
// Each call reads both files; to sort many photos, take the dates once.
int CompareShootingDates(const std::wstring& a, const std::wstring& b);

bool IsExifJpeg(const std::wstring& path);
// The payload of the first segment with `marker` before the picture data.
bool FindJpegSegment(const std::wstring& path, uint8_t marker, std::vector<uint8_t>& payload);
