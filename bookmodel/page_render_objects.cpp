// The page renderer's top pass, drawn over the frames: the spread's objects
// (attached pictures, media and rich text, clip art, shapes and the shape
// being drawn), the link outlines of the editing view and the page numbers.
#include "bookmodel/page_render_layers.h"

#include <cmath>
#include <vector>

#include "foundation/drawing.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/rich_text.h"
#include "foundation/wide_text.h"

namespace page_render {

// Later calls paint over earlier ones, so link outlines and page numbers stay visible above the
// objects. The local state object lives until all three calls are done.
void Renderer::TopLayer() {
  PassState state(*this);
  ObjectLayer();
  LinkOutlines();
  PageNumbers();
}

// Draws in four runs: attached files, clip art, stored shapes, then the shape in progress. Within
// a run array order decides, so a later entry covers an earlier one.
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
        // The rectangle stored here has already gone through ToDc. Ownership moves into the book's
        // array, so fi is empty after push_back.
        auto fi = std::make_unique<_FRAMEINFO>();
        fi->rcImage = rect;
        fi->strSource = path;
        fi->nMediaKind = 1;
        fi->bShowControls = add->showControls;
        book->m_arrFrameInfos.push_back(std::move(fi));
      }
      // Media gets a white box only when no target array is given and the media controls are off.
      // Either way the loop moves on, so a media file never reaches the picture loading below.
      if (info->frameInfos || book->m_bMediaControls) continue;
      HBRUSH white = HBRUSH(GetStockObject(WHITE_BRUSH));
      FillRect(dc, &rect, white);
      continue;
    }
    std::wstring ext;
    GetPathExt(path, ext);
    if (_wcsicmp(ext.c_str(), L".rtf") == 0) {
      // The call gets its own copy, so the border below is drawn from the rectangle as it was
      // computed.
      RECT r = rect;
      DrawRichText(path, dc, r, 1, profile.RichTextZoom(), 1);
      if (EditMode() && !info->finalOutput && !Printing()) DrawFrameBorder(rect, 1, dc, RGB(255, 0, 0));
      continue;
    }
    const int rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    // The product is taken in 64 bits because two int sides can overflow: 50000 by 50000 is 2.5
    // billion, above the int maximum of 2147483647.
    if (int64_t(rw) * rh > kMaxDrawPixels) continue;
    CImg picture;
    SIZE want = {rw, rh};
    // Printing loads the file without asking for a size, while the screen asks for the target
    // size. If loading fails, nothing is drawn for this entry.
    if (Printing() ? LoadImageFile(path, &picture) : picture.LoadScaled(path, &want, false, 0, nullptr))
      DrawPicture(dc, picture, rect, rect, Printing());
  }
  for (const auto& ca : book->m_arrClipArts) {
    if (!OnSpread(ca->Spread(), index)) continue;
    const ClipArtCategory* category = FindClipArtCategory(ca->category);
    if (!category || ca->item < 0 || ca->item >= category->items) continue;
    HBITMAP bitmap = ResourceBitmap(category->bitmapId);
    const SIZE bitmapSize = BitmapSize(bitmap);
    // A category's items lie side by side in one bitmap: item 2 with a cell width of 40 takes x
    // from 80 to 120. The next test skips a cell that reaches beyond the bitmap.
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
    // The end points are not part of the box, so they get their shift here, by ShiftX and
    // origin.y.
    const int dx = ShiftX(), dy = origin.y;
    DrawShape(*shape, ToDc(ToRect(box)), POINT{x1 + dx, y1 + dy}, POINT{x2 + dx, y2 + dy});
  }
  // The shape being drawn needs an exact spread match instead of OnSpread, and its coordinates are
  // used as pixels, without SpshapeToPixels.
  if (const _SPSHAPE* drawing = book->m_pDrawingShape; drawing && drawing->spread == index) {
    const int dx = ShiftX(), dy = origin.y;
    POINT p1 = {drawing->x1, drawing->y1}, p2 = {drawing->x2, drawing->y2};
    // The pair -1, -1 marks a point that is not set, and an arrow without p1 is not drawn. This
    // leaves the whole method, so a run added after this block would be skipped too.
    if (drawing->kind == kShapeArrow && p1.x == -1 && p1.y == -1) return;
    // An unset point is passed on unshifted; with a shift of 10 it would become 9 and no longer be
    // recognisable as unset.
    if (!(p1.x == -1 && p1.y == -1)) p1 = {p1.x + dx, p1.y + dy};
    if (!(p2.x == -1 && p2.y == -1)) p2 = {p2.x + dx, p2.y + dy};
    DrawShape(*drawing, ToDc(ToRect(drawing->box)), p1, p2);
  }
}

void Renderer::DrawShape(const _SPSHAPE& shape, const RECT& box, POINT p1, POINT p2) {
  // Coordinates far off the page and widths beyond it are damage, not a
  // drawing (GDI would build enormous outlines for them).
  const int64_t reach = 16 * int64_t(std::max(size.cx, size.cy)) + std::abs(origin.x) + std::abs(origin.y);
  // For a page of 1000 by 800 at origin 0, 0 the reach is 16000, so one coordinate of -16001 drops
  // the whole shape. Both points are tested for every kind, even for a rectangle, which does not
  // use them.
  for (int64_t v : {int64_t(box.left), int64_t(box.top), int64_t(box.right), int64_t(box.bottom), int64_t(p1.x),
                    int64_t(p1.y), int64_t(p2.x), int64_t(p2.y)})
    if (v < -reach || v > reach) return;
  // At least 1, because std::clamp needs a lower bound that is not above the upper one.
  const int limit = std::max<int>(size.cy, 1);
  const int width = std::clamp<int>(shape.lineWidth, 1, limit);
  const int head = std::clamp<int>(shape.headSize, 0, limit);
  // The mask clears the top byte, which GDI does not read as part of an RGB value.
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
      // Both callout kinds take only p2 beside the box; p1 plays no part in them.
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
  // The outlines are an editing aid, so they stay out of print and out of a pass that fills a
  // frame array.
  if (!EditMode() || info->frameInfos || Printing()) return;
  for (const auto& link : book->m_arrLinks) {
    if (!OnSpread(link->Spread(), info->index)) continue;
    const RECT rect = ToDc(ToRect(SpreadRectToPixels(link->rect, SpreadWidth(), size.cy, Rtl())));
    if (!IsRectEmpty(&rect)) DrawFrameBorder(rect, 1, dc, RGB(255, 0, 0));
  }
}

// First lists the one or two numbers this image shows, then measures and places each within its
// own page.
void Renderer::PageNumbers() {
  if (profile.PageNumbersHidden()) return;
  if (Printing() && !info->printJob->pageNumbers) return;
  const _PAGENUMSTYLE style = profile.PageNumberStyle();
  // A stored position outside 0 to 6 falls back to 0, the bottom centre.
  const int position = style.position >= 0 && style.position <= 6 ? style.position : 0;
  const int offset = std::clamp<int>(style.offset, 0, 30);
  const int W = size.cx, H = size.cy;
  // Without a stored face the default font follows the image height: 1200 pixels give 20.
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
    // Spread 3 holds pages 7 and 8; right-to-left books put 8 on the left half and 7 on the right.
    numbers.push_back({Rtl() ? 2 * i + 2 : 2 * i + 1, true});
    numbers.push_back({Rtl() ? 2 * i + 1 : 2 * i + 2, false});
  } else {
    // The value follows onePage alone, so spread 3 gives 7 for 1 and 8 otherwise; the side comes
    // from RightHalf.
    numbers.push_back({info->onePage == 1 ? 2 * i + 1 : 2 * i + 2, !RightHalf()});
  }
  for (const Number& n : numbers) {
    const std::wstring text = std::to_wstring(n.value);
    const SIZE extent = TextSize(dc, text);
    const int T = extent.cy, w = extent.cx;
    // The margin grows with the text: a height of 18 and an offset of 5 give 7.
    const int m = offset + int(std::lround(T / 9.0));
    // The page this number belongs to, in image pixels: x0 .. x0 + pageW.
    const int pageW = OnePage() ? W : W / 2;
    // The right page is measured from the right edge, so with an odd width of 1001 it starts at
    // 501 and the middle column belongs to neither page.
    const int x0 = OnePage() || n.leftHalf ? 0 : W - pageW;
    // For a right page with x0 500, pageW 500, m 7 and w 20, outer is 973 and inner is 507; a left
    // page mirrors this.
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

}  // namespace page_render
