// The page renderer's frame pass: each frame's photo, scaled from its
// thumbnail or loaded, and its text (rich text, or the editing hint).
#include "bookmodel/page_render_layers.h"

#include <memory>

#include "foundation/drawing.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/rich_text.h"
#include "framework/system.h"

namespace page_render {

namespace {
constexpr COLORREF kHintGrey = RGB(192, 192, 192);
}  // namespace

void Renderer::FrameLayer() {
  // DrawFrame appends to this list, so a refill has to start from an empty one; without collect
  // the earlier contents stay. Frames are drawn in array order, later ones over earlier ones.
  if (info->collect) book->m_arrFrameInfos.clear();
  PassState state(*this);
  for (const auto& frame : book->m_arrSpreadPages[info->index]->m_arrFrames) DrawFrame(*frame);
}

void Renderer::DrawFrame(CFrame& frame) {
  const CFramePos& pos = frame.m_position;
  if (OnePage()) {
    const SpreadRect* rects[2] = {&pos.photo, &pos.text};
    bool onPage = false;
    for (const SpreadRect* r : rects) {
      if (r->IsEmpty()) continue;
      // Page 1 takes what starts at 4999 or less and page 2 what ends at 5000 or more, so a
      // rectangle from 4000 to 6000 counts for both. A frame with neither photo nor text on the
      // page is skipped and gets no frame info.
      onPage |= info->onePage == 1 ? r->left <= 4999 : r->right >= 5000;
    }
    if (!onPage) return;
  }
  const BindingMargin margin = profile.Margin();
  const BindingMargin* marginUsed = profile.UsesUserLayout() ? nullptr : &margin;
  SpreadRect photoPx, textPx;
  // Rectangles are computed for the whole spread even when one page is drawn, and ToDc shifts
  // them: on a right-hand page 800 wide, a photo at 1000 of the 1600 lands at 200.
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
  // Kind 0 keeps the whole photo inside its area; other kinds cover the area and the clip cuts the
  // excess. A 3000 x 2000 photo filling 400 x 400 becomes 600 x 400 and starts 100 pixels left of
  // the area.
  if (pos.kind == 0)
    ScaleToFit(&target, areaW, areaH, true);
  else
    ScaleToFill(&target, areaW, areaH);

  std::unique_ptr<CImg> loaded;
  const CImg* picture = nullptr;
  // Filling can blow up a narrow photo: 10 x 10000 pixels filling 1000 x 1000 would become 1000 x
  // 1000000, which is over the limit and is not drawn.
  const bool sizeOk = target.cx > 0 && target.cy > 0 && int64_t(target.cx) * target.cy <= kMaxDrawPixels;
  if (used && mediaKind == kMediaNone && photoExists && areaW > 0 && areaH > 0 && sizeOk) {
    const bool small = thumbnail && (thumbnail->GetWidth() < target.cx || thumbnail->GetHeight() < target.cy);
    // A thumbnail on its way is waited for on screen (the spread is drawn
    // again when it comes), not decoded here.
    const bool coming = !thumbnail && frame.ThumbnailComing() && !Printing() && !info->finalOutput;
    // Printing loads the file even when a thumbnail exists. Otherwise it is loaded when there is
    // no thumbnail and none is awaited, or when quality is asked for and the thumbnail is too
    // small. A failed load falls back to the thumbnail.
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
    // The caller's own list takes precedence over the book's, even when collect is set.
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
    // The hint is an editing aid for frames with an existing photo; in viewer mode, final output
    // and the ledger edition the area stays empty.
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
    // Mode 0 centres the hint, mode 2 puts it at the bottom and other modes leave it at the top: a
    // hint 32 high in an area of 100 starts 34, 68 or 0 below the top.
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
  // The last argument follows the bitmap's scale: 2 here, 1 where printing draws straight into the
  // DC.
  DrawRichText(frame.m_strInfoPath, memory, r, mode, zoom, 2);
  twice.ReleaseDC();  // GDI+ takes only a bitmap no DC holds
  DrawTransparentBitmap(dc, area, twice.GetBitmap(), RECT{0, 0, 2 * w, 2 * h});
}

}  // namespace page_render
