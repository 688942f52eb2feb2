// RenderPageImage and its layers: frames, objects, link outlines, page
// numbers, covers and the spine, over the book's paper (book_paper.cpp). Values from the profile and the object
// records are checked where they are used: a damaged book draws less, never
// out of bounds, and its stored bytes stay as they are.
#include "bookmodel/page_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "bookmodel/book.h"
#include "bookmodel/portable/book_profile.h"
#include "foundation/drawing.h"
#include "foundation/img.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/rich_text.h"
#include "foundation/wide_text.h"

HBITMAP ResourceBitmap(int id) {
  static std::map<int, HBITMAP> loaded;
  auto it = loaded.find(id);
  if (it != loaded.end()) return it->second;
  HBITMAP bitmap = HBITMAP(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0,
                                      LR_CREATEDIBSECTION));
  loaded[id] = bitmap;
  return bitmap;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
  return {info.bmWidth, std::abs(info.bmHeight)};
}

namespace {

constexpr int kViewerMode = 101;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kHintGrey = RGB(192, 192, 192);
// Pictures are never scaled beyond this many pixels (a damaged size would
// otherwise ask for gigabytes).
constexpr int64_t kMaxDrawPixels = int64_t(64) << 20;

bool OnSpread(int32_t recordSpread, int index) { return recordSpread == index || recordSpread < 0; }
RECT ToRect(const SpreadRect& r) { return {r.left, r.top, r.right, r.bottom}; }
RECT Moved(RECT r, int dx, int dy) {
  OffsetRect(&r, dx, dy);
  return r;
}
COLORREF Darker(COLORREF c, int by) {
  return RGB(std::max(0, GetRValue(c) - by), std::max(0, GetGValue(c) - by), std::max(0, GetBValue(c) - by));
}
const wchar_t* DefaultFace() { return IsJapaneseSystem() ? L"ＭＳ ゴシック" : L"Arial"; }

LOGFONTW FromPortable(const PortableLogFont& f) {
  static_assert(sizeof(LOGFONTW) == PortableLogFont::kSize);
  uint8_t bytes[PortableLogFont::kSize];
  f.Write(bytes);
  LOGFONTW lf;
  memcpy(&lf, bytes, sizeof lf);
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return lf;
}

// A font of the page's scale: a stored height beyond the page is cut to it.
class ScopedFont {
 public:
  ScopedFont(HDC dc, LOGFONTW lf, int maxHeight) : dc_(dc) {
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    maxHeight = std::max(maxHeight, 1);
    if (lf.lfHeight < -maxHeight || lf.lfHeight > maxHeight) lf.lfHeight = lf.lfHeight < 0 ? -maxHeight : maxHeight;
    if (lf.lfWidth < 0 || lf.lfWidth > maxHeight) lf.lfWidth = 0;
    font_ = CreateFontIndirectW(&lf);
    if (font_) old_ = SelectObject(dc, font_);
  }
  ~ScopedFont() {
    if (font_) {
      SelectObject(dc_, old_);
      DeleteObject(font_);
    }
  }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

LOGFONTW DefaultFont(int height) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(lf.lfFaceName, DefaultFace(), LF_FACESIZE - 1);
  return lf;
}

SIZE TextSize(HDC dc, const std::wstring& text) {
  SIZE s = {0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), int(std::min<size_t>(text.size(), 4096)), &s);
  return s;
}


// Draws `picture` stretched into `dst`, showing only what lies inside `clip`
// (a filled frame is cut to its area): a plain stretch for printers, else our
// own resampler (area averaging down, bicubic up), which looks the same on
// every system and costs a fraction of GDI+'s high-quality mode.
// The 24-bit DIB section selected into `dc` as pixels, when the DC maps
// logical to device pixels one to one: writing `area` there gives what a
// SRCCOPY copy of the same pixels gives, without a bitmap of their own.
bool DirectPixels(HDC dc, const RECT& area, BgrPixels* out) {
  POINT viewport = {}, window = {};
  if (GetMapMode(dc) != MM_TEXT || GetGraphicsMode(dc) != GM_COMPATIBLE || !GetViewportOrgEx(dc, &viewport) ||
      !GetWindowOrgEx(dc, &window) || viewport.x || viewport.y || window.x || window.y)
    return false;
  DIBSECTION dib = {};
  HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  if (!bitmap || GetObjectW(bitmap, sizeof dib, &dib) != int(sizeof dib) || !dib.dsBm.bmBits ||
      dib.dsBm.bmBitsPixel != 24 || dib.dsBmih.biCompression != BI_RGB)
    return false;
  const int width = dib.dsBm.bmWidth, height = dib.dsBm.bmHeight;
  if (area.left < 0 || area.top < 0 || area.right > width || area.bottom > height) return false;
  const ptrdiff_t stride = dib.dsBm.bmWidthBytes;
  auto* bits = static_cast<uint8_t*>(dib.dsBm.bmBits);
  // Rows run upwards in memory when the header's height is positive.
  const bool bottomUp = dib.dsBmih.biHeight > 0;
  uint8_t* top = bottomUp ? bits + stride * (height - 1 - area.top) : bits + stride * area.top;
  *out = BgrPixels{top + ptrdiff_t(area.left) * 3, bottomUp ? -stride : stride, area.right - area.left,
                   area.bottom - area.top};
  return true;
}

void DrawPicture(HDC dc, const CImg& picture, const RECT& dst, const RECT& clip, bool plainStretch) {
  const int w = dst.right - dst.left, h = dst.bottom - dst.top;
  RECT visible, dcClip;
  const int clipKind = GetClipBox(dc, &dcClip);
  if (clipKind == ERROR) dcClip = clip;
  if (picture.IsNull() || w <= 0 || h <= 0 || !IntersectRect(&visible, &dst, &clip) ||
      !IntersectRect(&visible, &visible, &dcClip))
    return;
  HDC src = picture.GetDC();
  if (!src) return;
  if (w == picture.GetWidth() && h == picture.GetHeight()) {
    BitBlt(dc, visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top, src,
           visible.left - dst.left, visible.top - dst.top, SRCCOPY);
  } else if (plainStretch || int64_t(w) * h > kMaxDrawPixels || picture.GetBPP() != 24 || !picture.IsDIBSection()) {
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, visible.left, visible.top, visible.right, visible.bottom);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, dst.left, dst.top, w, h, src, 0, 0, picture.GetWidth(), picture.GetHeight(), SRCCOPY);
    RestoreDC(dc, saved);
  } else if (BgrPixels direct; clipKind == SIMPLEREGION && EqualRect(&visible, &dst) && DirectPixels(dc, dst, &direct)) {
    // Wholly visible: resampled straight into the page image, sparing a
    // bitmap of fresh memory (costly to touch) and the copy.
    GdiFlush();
    ResamplePixelsPart(picture.Pixels(), direct, ResampleFilter::kBicubic, PixelRect{0, 0, w, h},
                       ResampleBands(int64_t(w) * h));
  } else {
    CImg scaled;
    if (scaled.Create(w, h, 24) && ResamplePixelsPart(picture.Pixels(), scaled.Pixels(), ResampleFilter::kBicubic,
                                                      PixelRect{0, 0, w, h}, ResampleBands(int64_t(w) * h))) {
      HDC from = scaled.GetDC();
      BitBlt(dc, visible.left, visible.top, visible.right - visible.left, visible.bottom - visible.top, from,
             visible.left - dst.left, visible.top - dst.top, SRCCOPY);
      scaled.ReleaseDC();
    }
  }
  picture.ReleaseDC();
}

// One rendering: the request, the DC and where the page image lies in it.
struct Renderer {
  HDC dc;
  POINT origin;
  SIZE size;
  _RENDERINFO* info;
  CBook* book;
  _BOOKPROFILE& profile;

  bool Printing() const { return info->printJob != nullptr; }
  bool Rtl() const { return profile.RightToLeft(); }
  bool EditMode() const { return book->m_nViewMode != kViewerMode; }
  bool OnePage() const { return info->onePage == 1 || info->onePage == 2; }
  // The pixel size of the whole spread the frames are placed in.
  int SpreadWidth() const { return OnePage() ? 2 * size.cx : size.cx; }
  // Page 2 of a left-to-right book and page 1 of a right-to-left one are
  // the right half of the spread.
  bool RightHalf() const { return OnePage() && ((info->onePage == 2) != Rtl()); }
  int ShiftX() const { return origin.x - (RightHalf() ? size.cx : 0); }
  RECT ToDc(const RECT& r) const { return Moved(r, ShiftX(), origin.y); }
  RECT ImageRect() const { return {origin.x, origin.y, origin.x + size.cx, origin.y + size.cy}; }

  void SpreadLayer();
  bool DrawPrerendered();
  // The spread layer in two passes: the frames (photos and their texts),
  // then everything drawn over them. Each pass starts from the same DC state,
  // so the second drawn over a kept copy of the first gives the same pixels.
  void FrameLayer();
  void TopLayer();
  void DrawFrame(CFrame& frame);
  void DrawFrameText(CFrame& frame, const RECT& area, bool photoExists);
  void ObjectLayer();
  void DrawShape(const _SPSHAPE& shape, const RECT& box, POINT p1, POINT p2);
  void LinkOutlines();
  void PageNumbers();

  void CoverLayer();
  bool DrawCoverBackground(const RECT& area, bool spine);
  void DrawLedgerCover(const RECT& area);
  void DrawCoverTexts(const RECT& area);
};

// Spread layer.

bool Renderer::DrawPrerendered() {
  if (info->finalOutput || OnePage() || info->quality || Printing() || book->m_nViewMode != kViewerMode) return false;
  const std::wstring path =
      JoinPath(JoinPath(book->GetFilesFolder(), L"scache"), FormatText(L"%08d.jpg", int(info->index)));
  if (PathExists(path) != kPathFile) return false;
  CImg picture;
  SIZE want = size;
  if (!picture.LoadScaled(path, &want, false, 0, nullptr)) return false;
  DrawPicture(dc, picture, ImageRect(), ImageRect(), false);
  return true;
}

void Renderer::SpreadLayer() {
  if (info->index < 0 || info->index >= book->GetSpreadCount()) return;
  if (DrawPrerendered()) return;
  FrameLayer();
  TopLayer();
}

// The page image's clip and stretch mode for one pass; the DC as it was after.
class PassState {
 public:
  explicit PassState(const Renderer& r) : dc_(r.dc), saved_(SaveDC(r.dc)) {
    IntersectClipRect(dc_, r.origin.x, r.origin.y, r.origin.x + r.size.cx, r.origin.y + r.size.cy);
    SetStretchBltMode(dc_, COLORONCOLOR);
  }
  ~PassState() { RestoreDC(dc_, saved_); }
  PassState(const PassState&) = delete;
  PassState& operator=(const PassState&) = delete;

 private:
  HDC dc_;
  int saved_;
};

void Renderer::FrameLayer() {
  if (info->collect) book->m_arrFrameInfos.clear();
  PassState state(*this);
  for (const auto& frame : book->m_arrSpreadPages[info->index]->m_arrFrames) DrawFrame(*frame);
}

void Renderer::TopLayer() {
  PassState state(*this);
  ObjectLayer();
  LinkOutlines();
  PageNumbers();
}

void Renderer::DrawFrame(CFrame& frame) {
  const CFramePos& pos = frame.m_position;
  if (OnePage()) {
    const SpreadRect* rects[2] = {&pos.photo, &pos.text};
    bool onPage = false;
    for (const SpreadRect* r : rects) {
      if (r->IsEmpty()) continue;
      onPage |= info->onePage == 1 ? r->left <= 4999 : r->right >= 5000;
    }
    if (!onPage) return;
  }
  const BindingMargin margin = profile.Margin();
  const BindingMargin* marginUsed = profile.UsesUserLayout() ? nullptr : &margin;
  SpreadRect photoPx, textPx;
  CalcFrameImageRect(pos, marginUsed, SpreadWidth(), size.cy, &photoPx, Rtl());
  CalcFrameTextRect(pos, marginUsed, SpreadWidth(), size.cy, &textPx, Rtl());
  const RECT area = ToDc(ToRect(photoPx));

  const std::wstring& path = frame.m_strPhotoPath;
  const bool used = frame.IsUsed();
  const int mediaKind = used ? GetMediaKind(path) : kMediaNone;
  const bool photoExists = used && PathExists(path) == kPathFile;
  CImg* thumbnail = used ? frame.GetThumbnail() : nullptr;

  std::unique_ptr<_FRAMEINFO> frameInfo;
  if (info->collect || info->frameInfos) {
    frameInfo = std::make_unique<_FRAMEINFO>();
    frameInfo->rcImage = area;
    frameInfo->strSource = path;
    frameInfo->strTextFile = frame.m_strInfoPath;
    frameInfo->nMediaKind = mediaKind;
  }

  const int areaW = area.right - area.left, areaH = area.bottom - area.top;
  SIZE target = frame.m_szImage;
  if ((target.cx <= 0 || target.cy <= 0) && thumbnail) target = {thumbnail->GetWidth(), thumbnail->GetHeight()};
  if (pos.kind == 0)
    ScaleToFit(&target, areaW, areaH, true);
  else
    ScaleToFill(&target, areaW, areaH);

  std::unique_ptr<CImg> loaded;
  const CImg* picture = nullptr;
  const bool sizeOk = target.cx > 0 && target.cy > 0 && int64_t(target.cx) * target.cy <= kMaxDrawPixels;
  if (used && mediaKind == kMediaNone && photoExists && areaW > 0 && areaH > 0 && sizeOk) {
    const bool small = thumbnail && (thumbnail->GetWidth() < target.cx || thumbnail->GetHeight() < target.cy);
    // A thumbnail on its way is waited for on screen (the spread is drawn
    // again when it comes), not decoded here.
    const bool coming = !thumbnail && frame.ThumbnailComing() && !Printing() && !info->finalOutput;
    if (!coming && (Printing() || !thumbnail || (info->quality && small))) {
      loaded = std::make_unique<CImg>();
      SIZE want = target;
      bool ok = Printing() ? LoadImageFile(path, loaded.get()) : loaded->LoadScaled(path, &want, false, 0, nullptr);
      if (ok) picture = loaded.get();
    }
    if (!picture) picture = thumbnail;
  }
  if (picture) {
    RECT drawn = {area.left + (areaW - target.cx) / 2, area.top + (areaH - target.cy) / 2, 0, 0};
    drawn.right = drawn.left + target.cx;
    drawn.bottom = drawn.top + target.cy;
    DrawPicture(dc, *picture, drawn, area, Printing());
    if (frameInfo) frameInfo->rcImage = drawn;
  } else if (IsLedgerEdition(book->m_nEdition) && Printing() && info->printJob->frameOutlines) {
    DrawFrameBorder(area, 1, dc, RGB(192, 192, 192));
  }

  const RECT textArea = ToDc(ToRect(textPx));
  if (!IsRectEmpty(&textArea)) {
    if (frameInfo) frameInfo->rcText = textArea;
    DrawFrameText(frame, textArea, photoExists);
  }
  if (frameInfo) {
    if (info->frameInfos)
      info->frameInfos->push_back(std::move(frameInfo));
    else
      book->m_arrFrameInfos.push_back(std::move(frameInfo));
  }
}

void Renderer::DrawFrameText(CFrame& frame, const RECT& area, bool photoExists) {
  const int mode = frame.m_position.mode;
  const int w = area.right - area.left, h = area.bottom - area.top;
  const bool infoExists = !frame.m_strInfoPath.empty() && PathExists(frame.m_strInfoPath) == kPathFile;
  if (!infoExists) {
    if (!photoExists || info->finalOutput || !EditMode() || IsLedgerEdition(book->m_nEdition)) return;
    const std::wstring hint = IsJapaneseSystem() ? L"テキスト" : L"TEXT";
    ScopedFont font(dc, DefaultFont(std::min(32, h)), h);
    SetTextColor(dc, kHintGrey);
    SetBkMode(dc, TRANSPARENT);
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX;
    RECT measure = area;
    DrawTextW(dc, hint.c_str(), -1, &measure, format | DT_CALCRECT);
    const int textH = std::min<int>(measure.bottom - measure.top, h);
    RECT placed = area;
    if (mode == 0) placed.top += (h - textH) / 2;
    if (mode == 2) placed.top = area.bottom - textH;
    DrawTextW(dc, hint.c_str(), -1, &placed, format);
    return;
  }
  const int zoom = profile.RichTextZoom();
  if (Printing()) {
    RECT r = area;
    DrawRichText(frame.m_strInfoPath, dc, r, mode, zoom, 1);
    return;
  }
  // Drawn at twice the size and brought down for smooth edges.
  if (int64_t(w) * h * 4 > kMaxDrawPixels) return;
  CImg twice;
  if (!twice.Create(2 * w, 2 * h, 24) || !FillImage(&twice, 2 * w, 2 * h, kWhite)) return;
  HDC memory = twice.GetDC();
  if (!memory) return;
  RECT r = {0, 0, 2 * w, 2 * h};
  DrawRichText(frame.m_strInfoPath, memory, r, mode, zoom, 2);
  twice.ReleaseDC();  // GDI+ takes only a bitmap no DC holds
  DrawTransparentBitmap(dc, area, twice.GetBitmap(), RECT{0, 0, 2 * w, 2 * h});
}

void Renderer::ObjectLayer() {
  const int w = SpreadWidth(), h = size.cy;
  const bool rtl = Rtl();
  const int index = info->index;
  for (const auto& add : book->m_arrAddFiles) {
    if (!OnSpread(add->Spread(), index)) continue;
    const RECT rect = ToDc(ToRect(SpreadRectToPixels(add->rect, w, h, rtl)));
    const std::wstring path = ToWide(add->path);
    if (path.empty() || IsRectEmpty(&rect)) continue;
    if (GetMediaKind(path) != kMediaNone) {
      // The page viewer hosts attached media from the book's array; a book
      // file enters attached media itself, so its target array gets frames only.
      if (info->collect && !info->frameInfos) {
        auto fi = std::make_unique<_FRAMEINFO>();
        fi->rcImage = rect;
        fi->strSource = path;
        fi->nMediaKind = 1;
        fi->bShowControls = add->showControls;
        book->m_arrFrameInfos.push_back(std::move(fi));
      }
      if (info->frameInfos || book->m_bMediaControls) continue;
      HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
      FillRect(dc, &rect, white);
      continue;
    }
    std::wstring ext;
    GetPathExt(path, ext);
    if (_wcsicmp(ext.c_str(), L".rtf") == 0) {
      RECT r = rect;
      DrawRichText(path, dc, r, 1, profile.RichTextZoom(), 1);
      if (EditMode() && !info->finalOutput && !Printing()) DrawFrameBorder(rect, 1, dc, RGB(255, 0, 0));
      continue;
    }
    const int rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    if (int64_t(rw) * rh > kMaxDrawPixels) continue;
    CImg picture;
    SIZE want = {rw, rh};
    if (Printing() ? LoadImageFile(path, &picture) : picture.LoadScaled(path, &want, false, 0, nullptr))
      DrawPicture(dc, picture, rect, rect, Printing());
  }
  for (const auto& ca : book->m_arrClipArts) {
    if (!OnSpread(ca->Spread(), index)) continue;
    const ClipArtCategory* category = FindClipArtCategory(ca->category);
    if (!category || ca->item < 0 || ca->item >= category->items) continue;
    HBITMAP bitmap = ResourceBitmap(category->bitmapId);
    const SIZE bitmapSize = BitmapSize(bitmap);
    const RECT cell = {ca->item * category->cellWidth, 0, (ca->item + 1) * category->cellWidth, category->cellHeight};
    if (!bitmap || cell.right > bitmapSize.cx || cell.bottom > bitmapSize.cy) continue;
    const RECT rect = ToDc(ToRect(SpcaToPixels(*ca, w, h, profile.PageHeightForUse(), rtl)));
    DrawTransparentBitmap(dc, rect, bitmap, cell);
  }
  for (const auto& shape : book->m_arrShapes) {
    if (!OnSpread(shape->Spread(), index)) continue;
    SpreadRect box;
    int32_t x1, y1, x2, y2;
    SpshapeToPixels(*shape, w, h, rtl, &box, &x1, &y1, &x2, &y2);
    const int dx = ShiftX(), dy = origin.y;
    DrawShape(*shape, ToDc(ToRect(box)), POINT{x1 + dx, y1 + dy}, POINT{x2 + dx, y2 + dy});
  }
  if (const _SPSHAPE* drawing = book->m_pDrawingShape; drawing && drawing->spread == index) {
    const int dx = ShiftX(), dy = origin.y;
    POINT p1 = {drawing->x1, drawing->y1}, p2 = {drawing->x2, drawing->y2};
    if (drawing->kind == kShapeArrow && p1.x == -1 && p1.y == -1) return;
    if (!(p1.x == -1 && p1.y == -1)) p1 = {p1.x + dx, p1.y + dy};
    if (!(p2.x == -1 && p2.y == -1)) p2 = {p2.x + dx, p2.y + dy};
    DrawShape(*drawing, ToDc(ToRect(drawing->box)), p1, p2);
  }
}

void Renderer::DrawShape(const _SPSHAPE& shape, const RECT& box, POINT p1, POINT p2) {
  // Coordinates far off the page and widths beyond it are damage, not a
  // drawing (GDI would build enormous outlines for them).
  const int64_t reach = 16 * int64_t(std::max(size.cx, size.cy)) + std::abs(origin.x) + std::abs(origin.y);
  for (int64_t v : {int64_t(box.left), int64_t(box.top), int64_t(box.right), int64_t(box.bottom), int64_t(p1.x),
                    int64_t(p1.y), int64_t(p2.x), int64_t(p2.y)})
    if (v < -reach || v > reach) return;
  const int limit = std::max<int>(size.cy, 1);
  const int width = std::clamp<int>(shape.lineWidth, 1, limit);
  const int head = std::clamp<int>(shape.headSize, 0, limit);
  const COLORREF colour = COLORREF(shape.colour & 0xFFFFFF);
  switch (shape.kind) {
    case kShapeArrow:
      DrawArrowLine(p2, width, dc, p1, head, colour);
      break;
    case kShapeRectangle:
      DrawRectangle(dc, box, width, colour);
      break;
    case kShapeEllipse:
      DrawEllipse(dc, box, width, colour);
      break;
    case kShapeRectCallout:
      DrawRectCallout(box, dc, p2, width, head, colour);
      break;
    case kShapeEllipseCallout:
      DrawEllipseCallout(box, dc, p2, width, head, colour);
      break;
    default:
      break;  // an unknown kind from a damaged record
  }
}

void Renderer::LinkOutlines() {
  if (!EditMode() || info->frameInfos || Printing()) return;
  for (const auto& link : book->m_arrLinks) {
    if (!OnSpread(link->Spread(), info->index)) continue;
    const RECT rect = ToDc(ToRect(SpreadRectToPixels(link->rect, SpreadWidth(), size.cy, Rtl())));
    if (!IsRectEmpty(&rect)) DrawFrameBorder(rect, 1, dc, RGB(255, 0, 0));
  }
}

void Renderer::PageNumbers() {
  if (profile.PageNumbersHidden()) return;
  if (Printing() && !info->printJob->pageNumbers) return;
  const _PAGENUMSTYLE style = profile.PageNumberStyle();
  const int position = style.position >= 0 && style.position <= 6 ? style.position : 0;
  const int offset = std::clamp<int>(style.offset, 0, 30);
  const int W = size.cx, H = size.cy;
  LOGFONTW lf = style.font.Face().empty() ? DefaultFont(H / 60) : FromPortable(style.font);
  ScopedFont font(dc, lf, H);
  SetTextColor(dc, COLORREF(style.colour & 0xFFFFFF));
  SetBkMode(dc, TRANSPARENT);
  const int i = info->index;
  struct Number {
    int value;
    bool leftHalf;  // on the left half of the spread (or the left edge of a one-page image)
  };
  std::vector<Number> numbers;
  if (!OnePage()) {
    numbers.push_back({Rtl() ? 2 * i + 2 : 2 * i + 1, true});
    numbers.push_back({Rtl() ? 2 * i + 1 : 2 * i + 2, false});
  } else {
    numbers.push_back({info->onePage == 1 ? 2 * i + 1 : 2 * i + 2, !RightHalf()});
  }
  for (const Number& n : numbers) {
    const std::wstring text = std::to_wstring(n.value);
    const SIZE extent = TextSize(dc, text);
    const int T = extent.cy, w = extent.cx;
    const int m = offset + int(std::lround(T / 9.0));
    // The page this number belongs to, in image pixels: x0 .. x0 + pageW.
    const int pageW = OnePage() ? W : W / 2;
    const int x0 = OnePage() || n.leftHalf ? 0 : W - pageW;
    const int outer = n.leftHalf ? x0 + m : x0 + pageW - m - w;
    const int inner = n.leftHalf ? x0 + pageW - m - w : x0 + m;
    const int centre = x0 + (pageW - w) / 2;
    int x = centre, y = H - m - T;
    switch (position) {
      case 0: x = centre; y = H - m - T; break;
      case 1: x = outer; y = H - m - T; break;
      case 2: x = inner; y = H - m - T; break;
      case 3: x = centre; y = m; break;
      case 4: x = outer; y = m; break;
      case 5: x = inner; y = m; break;
      case 6: x = outer; y = (H - T) / 2; break;
    }
    TextOutW(dc, origin.x + x, origin.y + y, text.c_str(), int(text.size()));
  }
}

// Cover layer.

bool Renderer::DrawCoverBackground(const RECT& area, bool spine) {
  if (spine && book->m_pSpineImage) {
    DrawPicture(dc, *book->m_pSpineImage, area, area, Printing());
    return true;
  }
  const wchar_t* name = spine ? kSpineFileName : info->index == kRenderFrontCover ? kFrontCoverFileName : kBackCoverFileName;
  std::wstring path = book->m_strBookDir.empty() ? std::wstring() : JoinPath(book->m_strBookDir, name);
  if (path.empty() || PathExists(path) != kPathFile)
    path = spine ? book->m_strSpinePath : info->index == kRenderFrontCover ? book->m_strFrontCoverPath
                                                                           : book->m_strBackCoverPath;
  if (path.empty() || PathExists(path) != kPathFile) return false;
  CImg picture;
  const int w = area.right - area.left, h = area.bottom - area.top;
  SIZE want = {w, h};
  if (!(Printing() ? LoadImageFile(path, &picture) : picture.LoadScaled(path, &want, false, 0, nullptr)))
    return false;
  DrawPicture(dc, picture, area, area, Printing());
  return true;
}

void Renderer::CoverLayer() {
  const bool spine = info->index == kRenderSpine;
  const bool front = info->index == kRenderFrontCover;
  RECT area = ImageRect();
  if (!spine && info->onePage == 0) {
    const int half = size.cx / 2;
    const bool rightHalf = front != Rtl();
    if (rightHalf)
      area.left += half;
    else
      area.right = area.left + half;
  }
  if (front && book->m_bOwnFolder)
    for (int k = 0; k < 4; ++k) profile.SetI32(profile_offset::kPublisherRect + 4 * k, 0);
  const bool ledger = IsLedgerEdition(book->m_nEdition);
  // A cover picture that cannot be loaded is drawn like a missing one.
  if (!DrawCoverBackground(area, spine)) {
    const COLORREF base = RGB(profile.CoverRed(), profile.CoverGreen(), profile.CoverBlue());
    if (spine) {
      const int middle = area.left + (area.right - area.left) / 2 - 1;
      FillGradientRect({Darker(base, 32), base, 0}, RECT{area.left, area.top, middle, area.bottom}, dc);
      FillGradientRect({base, Darker(base, 32), 0}, RECT{middle, area.top, area.right, area.bottom}, dc);
    } else if (ledger) {
      HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
      FillRect(dc, &area, white);
    } else {
      FillGradientRect({base, Darker(base, 64), 2}, area, dc);
    }
    if (ledger)
      for (int c = 0; c < 3; ++c) profile.SetU8(profile_offset::kCoverColour + c, 255);
    if (!Printing()) {
      const COLORREF ringBase = RGB(profile.CoverRed(), profile.CoverGreen(), profile.CoverBlue());
      RECT ring = area;
      for (int r = 0; r < (spine ? 1 : 3) && !IsRectEmpty(&ring); ++r) {
        Draw3dBorder(Darker(ringBase, 32), ring, dc, Darker(ringBase, 96));
        InflateRect(&ring, -1, -1);
      }
    }
  }
  if (spine) {
    if (profile.ShowTitle()) {
      const int w = area.right - area.left, h = area.bottom - area.top;
      const RECT inset = {area.left + w / 10, area.top + h / 10, area.right - w / 10, area.bottom - h / 10};
      SetTextColor(dc, COLORREF(profile.TitleColour() & 0xFFFFFF));
      SetBkMode(dc, TRANSPARENT);
      DrawVerticalText(book->GetTitleFont(), dc, inset, ToWide(profile.Title()));
    }
    return;
  }
  if (!front) return;
  if (ledger)
    DrawLedgerCover(area);
  else
    DrawCoverTexts(area);
}

void Renderer::DrawLedgerCover(const RECT& area) {
  const int aw = area.right - area.left;
  const RECT frame = {area.left + aw / 16, area.top + aw / 16, area.right - aw / 16, area.bottom - aw / 16};
  if (IsRectEmpty(&frame)) return;
  DrawFrameBorder(frame, 2, dc, RGB(0, 0, 0));
  const int fh = frame.bottom - frame.top;
  const int32_t photoIndex = profile.LedgerPhoto();
  CFrame* photoFrame = photoIndex >= 0 && photoIndex < book->GetImageCount() ? book->GetImageFrame(photoIndex) : nullptr;
  const int parts = photoFrame ? 10 : 6;
  auto lineY = [&](int k) { return frame.top + int(int64_t(fh) * k / parts); };
  auto band = [&](int k) { return RECT{frame.left, lineY(k), frame.right, k + 1 >= parts ? frame.bottom : lineY(k + 1)}; };
  DrawFrameBorder(band(0), 1, dc, RGB(0, 0, 0));
  DrawFrameBorder(band(2), 1, dc, RGB(0, 0, 0));
  DrawFrameBorder(band(4), 1, dc, RGB(0, 0, 0));
  const RECT photoArea = {frame.left, lineY(6), frame.right, frame.bottom};
  if (photoFrame) DrawFrameBorder(photoArea, 1, dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  const int maxFont = std::max(1, fh / parts);
  {
    ScopedFont font(dc, book->GetHeadingFont(), maxFont);
    SetTextColor(dc, COLORREF(profile.U32(profile_offset::kHeadingColour) & 0xFFFFFF));
    RECT r = band(0);
    const std::wstring heading = ToWide(profile.Text(profile_offset::kLedgerHeading, kLedgerLabelUnits));
    DrawTextW(dc, heading.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  const size_t labelOffsets[5] = {profile_offset::kLedgerLabelRow1, profile_offset::kLedgerLabelRow2,
                                  profile_offset::kLedgerLabelRow3, profile_offset::kLedgerLabelRow4,
                                  profile_offset::kLedgerLabelRow5};
  const std::wstring values[5] = {ToWide(profile.Text(profile_offset::kLedgerRow1Value, kProfileTextUnits)),
                                  ToWide(profile.Title()),
                                  ToWide(profile.Text(profile_offset::kLedgerRow3Value, kProfileTextUnits)),
                                  ToWide(profile.Text(profile_offset::kLedgerRow4Value, kProfileTextUnits)),
                                  ToWide(profile.Author())};
  int valueX = frame.left;
  {
    ScopedFont font(dc, book->GetAuthorFont(), maxFont);
    SetTextColor(dc, COLORREF(profile.AuthorColour() & 0xFFFFFF));
    for (int row = 1; row <= 5; ++row) {
      const std::wstring label = ToWide(profile.Text(labelOffsets[row - 1], kLedgerLabelUnits));
      const SIZE s = TextSize(dc, label);
      const RECT r = band(row);
      TextOutW(dc, r.left + s.cy, r.top + (r.bottom - r.top - s.cy) / 2, label.c_str(), int(label.size()));
      valueX = std::max<int>(valueX, r.left + s.cx + 2 * s.cy);
    }
  }
  {
    ScopedFont font(dc, book->GetTitleFont(), maxFont);
    SetTextColor(dc, COLORREF(profile.TitleColour() & 0xFFFFFF));
    for (int row = 1; row <= 5; ++row) {
      const SIZE s = TextSize(dc, values[row - 1]);
      const RECT r = band(row);
      TextOutW(dc, valueX, r.top + (r.bottom - r.top - s.cy) / 2, values[row - 1].c_str(), int(values[row - 1].size()));
    }
  }
  if (!photoFrame || !photoFrame->IsUsed() || GetMediaKind(photoFrame->m_strPhotoPath) != kMediaNone) return;
  const int pw = (photoArea.right - photoArea.left) * 19 / 20, ph = (photoArea.bottom - photoArea.top) * 19 / 20;
  CImg* thumbnail = photoFrame->GetThumbnail();
  SIZE target = photoFrame->m_szImage;
  if ((target.cx <= 0 || target.cy <= 0) && thumbnail) target = {thumbnail->GetWidth(), thumbnail->GetHeight()};
  ScaleToFit(&target, pw, ph, true);
  if (target.cx <= 0 || target.cy <= 0) return;
  CImg loaded;
  const CImg* picture = thumbnail;
  if (!thumbnail || thumbnail->GetWidth() < target.cx || thumbnail->GetHeight() < target.cy) {
    SIZE want = target;
    if (loaded.LoadScaled(photoFrame->m_strPhotoPath, &want, false, 0, nullptr)) picture = &loaded;
  }
  if (!picture) return;
  const int left = photoArea.left + (photoArea.right - photoArea.left - target.cx) / 2;
  const int top = photoArea.top + (photoArea.bottom - photoArea.top - target.cy) / 2;
  DrawPicture(dc, *picture, RECT{left, top, left + target.cx, top + target.cy}, photoArea, Printing());
}

// Position codes: a 3 x 3 grid.
int Column(int code) {  // 0 left, 1 centre, 2 right
  switch (code) {
    case 1: case 5: case 7: return 0;
    case 3: case 6: case 8: return 2;
    default: return 1;
  }
}
int Row(int code) {  // 0 top, 1 middle, 2 bottom
  switch (code) {
    case 0: case 5: case 6: return 0;
    case 2: case 7: case 8: return 2;
    default: return 1;
  }
}

// Where a block of `s` lies in `area` by the code, with margins mx, my.
POINT Place(const RECT& area, SIZE s, int code, int mx, int my) {
  const int col = Column(code), row = Row(code);
  const int x = col == 0 ? area.left + mx : col == 2 ? area.right - mx - s.cx : area.left + (area.right - area.left - s.cx) / 2;
  const int y = row == 0 ? area.top + my : row == 2 ? area.bottom - my - s.cy : area.top + (area.bottom - area.top - s.cy) / 2;
  return {x, y};
}

UINT AlignFlag(int code) {
  const int col = Column(code);
  return col == 0 ? DT_LEFT : col == 2 ? DT_RIGHT : DT_CENTER;
}

void Renderer::DrawCoverTexts(const RECT& area) {
  const bool showTitle = profile.ShowTitle(), showAuthor = profile.ShowAuthor(), showPublisher = profile.ShowPublisher();
  if (!showTitle && !showAuthor && !showPublisher) return;
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  const int code = profile.TitlePositionForUse();
  const int maxWidth = std::max(1, aw - 2 * (aw / 10));
  const UINT wrap = DT_WORDBREAK | DT_NOPREFIX | AlignFlag(code);
  SetBkMode(dc, TRANSPARENT);
  struct Block {
    std::wstring text;
    LOGFONTW font;
    COLORREF colour;
    SIZE size = {0, 0};
    POINT at = {0, 0};
  };
  auto measure = [&](Block& b) {
    ScopedFont font(dc, b.font, ah);
    RECT r = {0, 0, maxWidth, 0};
    DrawTextW(dc, b.text.c_str(), -1, &r, wrap | DT_CALCRECT);
    b.size = {std::min<LONG>(r.right - r.left, maxWidth), r.bottom - r.top};
  };
  Block title{showTitle ? ToWide(profile.Title()) : L"", book->GetTitleFont(), COLORREF(profile.TitleColour() & 0xFFFFFF)};
  Block author{showAuthor ? ToWide(profile.Author()) : L"", book->GetAuthorFont(),
               COLORREF(profile.AuthorColour() & 0xFFFFFF)};
  for (Block* b : {&title, &author})
    if (!b->text.empty()) {
      measure(*b);
      b->at = Place(area, b->size, code, aw / 10, ah / 10);
    }
  if (!title.text.empty() && !author.text.empty()) {
    switch (Row(code)) {
      case 1:
        title.at.y -= author.size.cy / 2;
        author.at.y += title.size.cy / 2;
        break;
      case 2:
        title.at.y -= author.size.cy;
        break;
      default:
        author.at.y += title.size.cy;
        break;
    }
  }
  for (Block* b : {&title, &author}) {
    if (b->text.empty()) continue;
    ScopedFont font(dc, b->font, ah);
    SetTextColor(dc, b->colour);
    RECT r = {b->at.x, b->at.y, b->at.x + b->size.cx, b->at.y + b->size.cy};
    DrawTextW(dc, b->text.c_str(), -1, &r, wrap);
  }
  if (!showPublisher) return;
  const int pubCode = profile.PublisherPositionForUse();
  const LOGFONTW pubFont = profile.Font(profile_offset::kPublisherFont).Face().empty()
                               ? DefaultFont(ah / 40)
                               : FromPortable(profile.Font(profile_offset::kPublisherFont));
  CImg pubImage;
  const std::wstring pubText = ToWide(profile.PublisherText());
  SIZE pubSize = {0, 0};
  if (profile.PublisherKind() == 1) {
    const std::wstring pubPath = book->GetPublisherImagePath();
    if (PathExists(pubPath) == kPathFile && LoadImageFile(pubPath, &pubImage))
      pubSize = {pubImage.GetWidth(), pubImage.GetHeight()};
  } else if (profile.PublisherKind() == 0 && !pubText.empty()) {
    ScopedFont font(dc, pubFont, ah);
    RECT r = {0, 0, maxWidth, 0};
    DrawTextW(dc, pubText.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX | AlignFlag(pubCode) | DT_CALCRECT);
    pubSize = {r.right - r.left, r.bottom - r.top};
  }
  if (pubSize.cx <= 0 || pubSize.cy <= 0) return;
  const POINT at = Place(area, pubSize, pubCode, aw / 25, ah / 25);
  const RECT pubRect = {at.x, at.y, at.x + pubSize.cx, at.y + pubSize.cy};
  const int32_t stored[4] = {pubRect.left - origin.x, pubRect.top - origin.y, pubRect.right - origin.x,
                             pubRect.bottom - origin.y};
  for (int k = 0; k < 4; ++k) profile.SetI32(profile_offset::kPublisherRect + 4 * k, stored[k]);
  if (!pubImage.IsNull()) {
    pubImage.BitBlt(dc, pubRect.left, pubRect.top);
    return;
  }
  ScopedFont font(dc, pubFont, ah);
  SetTextColor(dc, COLORREF(profile.U32(profile_offset::kPublisherColour) & 0xFFFFFF));
  RECT r = pubRect;
  DrawTextW(dc, pubText.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX | AlignFlag(pubCode));
}

}  // namespace

void DrawSpreadLayer(HDC dc, POINT origin, SIZE size, _RENDERINFO* info, CBook* book) {
  if (!dc || !info || !info->profile || !book || size.cx <= 0 || size.cy <= 0) return;
  Renderer r{dc, origin, size, info, book, *info->profile};
  r.SpreadLayer();
}

void DrawCoverLayer(HDC dc, POINT origin, SIZE size, _RENDERINFO* info, CBook* book) {
  if (!dc || !info || !info->profile || !book || size.cx <= 0 || size.cy <= 0) return;
  if (info->index != kRenderFrontCover && info->index != kRenderBackCover && info->index != kRenderSpine) return;
  Renderer r{dc, origin, size, info, book, *info->profile};
  r.CoverLayer();
}

namespace {

// The request's page image size, after putting its page choice in range;
// false for a request past the book.
bool PageImageSize(_RENDERINFO* info, CBook* book, SIZE* size) {
  const _BOOKPROFILE& profile = *info->profile;
  if (info->index < kRenderSpine) return false;
  if (info->index >= 0 && info->index >= profile.ImageCount()) return false;
  if (info->index == kRenderSpine) info->onePage = 0;
  if (info->onePage < 0 || info->onePage > 2) info->onePage = 0;
  const int pageW = profile.PageWidthForUse(), pageH = profile.PageHeightForUse();
  *size = {info->onePage ? pageW : 2 * pageW, pageH};
  if (info->index == kRenderSpine) size->cx = book->GetSpineWidth(profile);
  return size->cx > 0;
}

std::unique_ptr<CImg> NewImage(SIZE size) {
  auto image = std::make_unique<CImg>();
  if (!image->Create(size.cx, size.cy, 24)) return nullptr;
  return image;
}

// `spare` when it has the size (fresh memory costs more to touch than the
// drawing into it), else a new image; null when none can be made.
std::unique_ptr<CImg> TakeImage(std::unique_ptr<CImg>& spare, SIZE size) {
  std::unique_ptr<CImg> image = std::move(spare);
  if (image && image->GetWidth() == size.cx && image->GetHeight() == size.cy && image->GetBPP() == 24 &&
      image->IsDIBSection())
    return image;
  return NewImage(size);
}

void CopyFrameInfos(const FrameInfoArray& from, FrameInfoArray& to) {
  to.clear();
  for (const auto& fi : from) to.push_back(std::make_unique<_FRAMEINFO>(*fi));
}

// Same sizes, both 24-bit DIB sections.
void CopyPixels(const CImg& from, const CImg& to) {
  GdiFlush();  // what GDI drew into the source is in its bits
  const BgrPixels src = from.Pixels(), dst = to.Pixels();
  for (int y = 0; y < src.height; ++y) memcpy(dst.Row(y), src.Row(y), size_t(src.width) * 3);
}

// Everything the frame pass reads, as bytes: a different key is a different
// picture. The photo and text files by their write time and size, the
// thumbnails by identity (a changed photo gets a new one).
std::string FramePassKey(_RENDERINFO* info, CBook* book) {
  std::string key;
  auto put = [&key](const void* p, size_t n) { key.append(static_cast<const char*>(p), n); };
  auto putValue = [&put](const auto& v) { put(&v, sizeof v); };
  auto putText = [&](const std::wstring& s) {
    putValue(s.size());
    put(s.data(), s.size() * sizeof(wchar_t));
  };
  auto putFile = [&](const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) data = {};
    putValue(data.dwFileAttributes);
    putValue(data.ftLastWriteTime);
    putValue(data.nFileSizeHigh);
    putValue(data.nFileSizeLow);
  };
  const CBook* identity = book;
  putValue(identity);
  for (int32_t v : {info->index, info->onePage, info->collect, info->quality, info->finalOutput,
                    int32_t(book->m_nViewMode), int32_t(book->m_nEdition)})
    putValue(v);
  put(info->profile->bytes, sizeof info->profile->bytes);
  for (const auto& frame : book->m_arrSpreadPages[info->index]->m_arrFrames) {
    uint8_t position[CFramePos::kRecordSize];
    frame->m_position.Write(position);
    put(position, sizeof position);
    putText(frame->m_strPhotoPath);
    putText(frame->m_strInfoPath);
    putFile(frame->m_strPhotoPath);
    putFile(frame->m_strInfoPath);
    const CImg* thumbnail = frame->IsUsed() ? frame->GetThumbnail() : nullptr;
    putValue(thumbnail);
    putValue(frame->m_szImage);
  }
  return key;
}

}  // namespace

CImg* RenderPageImage(_RENDERINFO* info, CBook* book) {
  if (!info || !info->profile || !book) return nullptr;
  SIZE size;
  std::unique_ptr<CImg> image;
  const bool spread = info->index >= 0 && info->index < book->GetSpreadCount();
  // Paper tiles cover every pixel: white only where they may leave some.
  if (!PageImageSize(info, book, &size) || !(image = NewImage(size)) ||
      (!(spread && book->PaperCoversAll()) && !FillImage(image.get(), size.cx, size.cy, kWhite)))
    return nullptr;
  HDC dc = image->GetDC();
  if (!dc) return nullptr;
  if (info->index < 0) {
    DrawCoverLayer(dc, POINT{0, 0}, size, info, book);
  } else if (spread) {
    book->DrawPaper(dc, size.cx, size.cy);
    DrawSpreadLayer(dc, POINT{0, 0}, size, info, book);
  }
  image->ReleaseDC();
  return image.release();
}

SpreadBaseCache::SpreadBaseCache() = default;
SpreadBaseCache::~SpreadBaseCache() = default;

void SpreadBaseCache::Clear() {
  key_.clear();
  base_.reset();
  frames_.clear();
}

void SpreadBaseCache::Recycle(CImg* image) { spare_.reset(image); }

CImg* SpreadBaseCache::Render(_RENDERINFO* info, CBook* book) {
  lastReused_ = false;
  const bool keepable = info && info->profile && book && info->index >= 0 && info->index < book->GetSpreadCount() &&
                        info->onePage == 0 && !info->finalOutput && !info->printJob && !info->frameInfos &&
                        (info->quality || book->m_nViewMode != kViewerMode);  // never a pre-rendered spread
  if (!keepable) return RenderPageImage(info, book);
  SIZE size;
  if (!PageImageSize(info, book, &size)) return nullptr;
  std::string key = FramePassKey(info, book);
  const bool reuse = base_ && key == key_ && base_->GetWidth() == size.cx && base_->GetHeight() == size.cy;
  if (!reuse) {
    std::unique_ptr<CImg> base = TakeImage(base_, size);
    Clear();
    HDC dc = base && (book->PaperCoversAll() || FillImage(base.get(), size.cx, size.cy, kWhite)) ? base->GetDC()
                                                                                                 : nullptr;
    if (!dc) return nullptr;
    book->DrawPaper(dc, size.cx, size.cy);
    Renderer{dc, POINT{0, 0}, size, info, book, *info->profile}.FrameLayer();
    base->ReleaseDC();
    base_ = std::move(base);
    key_ = std::move(key);
    if (info->collect) CopyFrameInfos(book->m_arrFrameInfos, frames_);
  }
  std::unique_ptr<CImg> image = TakeImage(spare_, size);
  if (!image) return nullptr;
  CopyPixels(*base_, *image);
  if (info->collect && reuse) CopyFrameInfos(frames_, book->m_arrFrameInfos);
  lastReused_ = reuse;
  HDC dc = image->GetDC();
  if (!dc) return nullptr;
  Renderer{dc, POINT{0, 0}, size, info, book, *info->profile}.TopLayer();
  image->ReleaseDC();
  return image.release();
}
