// The page renderer's cover layer: the front and back covers and the spine,
// from their pictures or the cover colour, the ledger edition's cover form,
// the title, author and publisher on the front and the title on the spine.
#include "bookmodel/page_render_layers.h"

#include "foundation/drawing.h"
#include "foundation/paths.h"
#include "foundation/wide_text.h"

namespace page_render {

namespace {

// Each channel stops at 0, so RGB(20, 100, 200) darkened by 32 gives RGB(0, 68, 168); a negative
// value would wrap to a bright byte inside RGB.
COLORREF Darker(COLORREF c, int by) {
  return RGB(std::max(0, GetRValue(c) - by), std::max(0, GetGValue(c) - by), std::max(0, GetBValue(c) - by));
}

// Position codes: a 3 x 3 grid.
int Column(int code) {  // 0 left, 1 centre, 2 right
  // Codes 0, 2 and 4 and unlisted values fall to the centre column. With Row, code 4 or an
  // unlisted code therefore means the middle of the area, and 5 to 8 are its corners.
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
  // A margin counts only on an axis where the block sits against an edge; a centred axis ignores
  // it. In an area from 0 to 1000, a block 200 wide with mx 100 starts at 100, 400 or 700 for
  // left, centre and right.
  const int col = Column(code), row = Row(code);
  const int x = col == 0 ? area.left + mx : col == 2 ? area.right - mx - s.cx : area.left + (area.right - area.left - s.cx) / 2;
  const int y = row == 0 ? area.top + my : row == 2 ? area.bottom - my - s.cy : area.top + (area.bottom - area.top - s.cy) / 2;
  return {x, y};
}

UINT AlignFlag(int code) {
  const int col = Column(code);
  return col == 0 ? DT_LEFT : col == 2 ? DT_RIGHT : DT_CENTER;
}

}  // namespace

// Returns false when no picture could be drawn, and CoverLayer then paints the cover colour
// instead. A spine image in memory comes first, then the file in the book's folder, then the path
// the book stores. The picture is stretched to the whole area, so its proportions are not kept.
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
  // In a whole-spread image a cover fills only its half: the front is on the right in a
  // left-to-right book and on the left in a right-to-left one, the back opposite. At an odd width
  // the right half takes the extra pixel: 1001 gives 500 and 501. Single-page images and the spine
  // use the full rectangle.
  if (!spine && info->onePage == 0) {
    const int half = size.cx / 2;
    const bool rightHalf = front != Rtl();
    if (rightHalf)
      area.left += half;
    else
      area.right = area.left + half;
  }
  // Cleared first, so that the rectangle stays zero when DrawCoverTexts returns without drawing a
  // publisher or the ledger form is drawn in its place.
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
    // This must come before ringBase is read: the ledger edition's rings are shaded from the white
    // set here, giving greys of 223 and 159, not from the earlier cover colour. The change stays
    // in the profile after the drawing.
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
      // The mask drops the top byte, which GDI would otherwise read as a palette flag rather than
      // as part of the colour.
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
  // Band 0 is the heading and bands 1 to 5 are the rows. With a photo frame the form is cut in
  // ten, and bands 6 to 9 make up the photo box. An unused frame still gets its box, which then
  // stays empty.
  const int parts = photoFrame ? 10 : 6;
  auto lineY = [&](int k) { return frame.top + int(int64_t(fh) * k / parts); };
  auto band = [&](int k) { return RECT{frame.left, lineY(k), frame.right, k + 1 >= parts ? frame.bottom : lineY(k + 1)}; };
  // Boxes around bands 0, 2 and 4 are enough to rule all rows: their edges also bound bands 1 and
  // 3 and the top of band 5, whose bottom is the outer frame or the photo box.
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
  // Labels and the values below are paired by index row - 1, so both arrays must keep the same
  // order.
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
    // All labels are measured before any value is drawn, so that the values share one column clear
    // of every label. A label 80 wide and 20 high starts 20 from the frame, ends at 100 and asks
    // for values from 120 on.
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
  // A thumbnail serves only if it covers the target in both directions. Otherwise the file is
  // loaded, and if that fails the smaller thumbnail is stretched.
  if (!thumbnail || thumbnail->GetWidth() < target.cx || thumbnail->GetHeight() < target.cy) {
    SIZE want = target;
    if (loaded.LoadScaled(photoFrame->m_strPhotoPath, &want, false, 0, nullptr)) picture = &loaded;
  }
  if (!picture) return;
  const int left = photoArea.left + (photoArea.right - photoArea.left - target.cx) / 2;
  const int top = photoArea.top + (photoArea.bottom - photoArea.top - target.cy) / 2;
  DrawPicture(dc, *picture, RECT{left, top, left + target.cx, top + target.cy}, photoArea, Printing());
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
  // The font and flags must match those of the drawing below, or the lines would break differently
  // from the measured box. DT_CALCRECT can widen the rectangle for a word longer than the line,
  // hence the cap.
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
  // Both blocks were placed as if alone and would overlap, so they are moved into one stack with
  // the title on top. In the middle row, a title 60 high moves up 20 and an author 40 high moves
  // down 30: the stack then reaches 50 above and 50 below the centre.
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
  // Kind 1 is a picture kept at its own pixel size, kind 0 a text. Other kinds, a picture that
  // does not load and an empty text leave the size at zero, so nothing is drawn or stored.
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
  // Stored relative to the page image, not the device context: with the origin at x 100, a left
  // edge of 300 is kept as 200.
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

}  // namespace page_render
