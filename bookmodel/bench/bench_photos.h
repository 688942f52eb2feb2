// The photos of the rendering benchmarks: 24-megapixel JPEGs of coloured
// bands, written once and copied.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/img.h"
#include "foundation/paths.h"

// Six 6000 x 4000 photos "photo0.jpg".."photo5.jpg" in `folder`.
inline bool WriteBandedPhotos(const std::wstring& folder, std::vector<std::wstring>& paths) {
  CImg photo;
  if (!photo.Create(6000, 4000, 24)) return false;
  HDC dc = photo.GetDC();
  for (int band = 0; band < 60; ++band) {
    HBRUSH brush = CreateSolidBrush(RGB(band * 37 % 256, band * 91 % 256, band * 53 % 256));
    RECT r = {band * 100, 0, band * 100 + 100, 4000};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  photo.ReleaseDC();
  const std::wstring first = JoinPath(folder, L"photo0.jpg");
  if (!photo.SaveAsJpeg(first)) return false;
  for (int i = 0; i < 6; ++i) {
    paths.push_back(JoinPath(folder, L"photo" + std::to_wstring(i) + L".jpg"));
    if (i && !CopyFileW(first.c_str(), paths.back().c_str(), FALSE)) return false;
  }
  return true;
}
