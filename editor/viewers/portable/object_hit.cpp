/*
 * Finds the object under the mouse by trying one kind after another in a fixed order and stopping
 * at the first hit, then works out how objects move when dragged. HitTestObject converts stored
 * geometry to client pixels before testing, and drops a hit that HitStands leaves to the
 * page-turning strips. The drag functions start from the state at the press and a total offset, so
 * repeated mouse moves do not add up rounding errors.
 */
#include "editor/viewers/portable/object_hit.h"

#include <algorithm>

namespace bookview {
namespace {

using geometry::Point;
using geometry::Rect;

Rect ToRect(const ::SpreadRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// A negative width counts as 0 here, and one above the limit as 64.
int LineWidth(int32_t width) { return std::clamp<int>(width, 0, kMaxHitLineWidth); }

// Rounds to nearest for values from 0 up, in 64 bits so the product does not overflow: 101 scaled
// by 300/400 is 75.75 and gives 76. A denominator of 0 or less gives 0.
int64_t Scaled(int64_t v, int num, int den) { return den > 0 ? (v * num + den / 2) / den : 0; }

bool HitShape(const _SPSHAPE& s, const ObjectHitQuery& q, Rect* rect) {
  ::SpreadRect boxPx;
  int32_t x1, y1, x2, y2;
  // Everything is compared in client pixels from here on, except the line width, which is used as
  // stored within its limits.
  SpshapeToPixels(s, q.width, q.height, q.rightToLeft, &boxPx, &x1, &y1, &x2, &y2);
  Rect box = ToRect(boxPx);
  Point a{x1, y1}, b{x2, y2};
  int width = LineWidth(s.lineWidth);
  bool hit = false;
  switch (s.kind) {
    case kShapeArrow: hit = geometry::PtNearSegment(a, b, q.point, width); break;
    case kShapeRectangle: hit = geometry::PtOnRectEdge(box, q.point, width); break;
    case kShapeEllipse: hit = geometry::PtOnEllipseEdge(box, q.point, width); break;
    case kShapeRectCallout: hit = geometry::HitTestRectCallout(q.point, width, box, b); break;
    case kShapeEllipseCallout: hit = geometry::HitTestEllipseCallout(box, width, q.point, b); break;
    default: return false;
  }
  if (!hit) return false;
  // An arrow's rectangle comes from its two end points, which may lie in either order; its box is
  // not used.
  if (s.kind == kShapeArrow) {
    *rect = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  } else {
    *rect = box;
    // A callout's tip belongs to it too.
    if (s.kind != kShapeRectangle && s.kind != kShapeEllipse && !(b == geometry::kNoTip)) {
      // Widening matters beyond the reported rectangle: a callout standing in an outer strip still
      // takes the click there when its tip reaches into the middle.
      rect->left = std::min(rect->left, b.x);
      rect->top = std::min(rect->top, b.y);
      rect->right = std::max(rect->right, b.x);
      rect->bottom = std::max(rect->bottom, b.y);
    }
  }
  return true;
}

// The outer strips of width W/15 turn pages: an object wholly inside one does
// not take the click there.
bool HitStands(const ObjectHitQuery& q, const Rect& object) {
  // With a width of 1500 the strips are 100 wide. At a point in either strip, an object ending at
  // x = 100 loses the click, one ending at 101 keeps it. Below a width of 15 there are no strips.
  int strip = q.width / 15;
  int middleLeft = strip, middleRight = q.width - strip;
  if (q.point.x >= middleLeft && q.point.x < middleRight) return true;
  return !(object.right > middleLeft && object.left < middleRight);
}

ObjectHit Found(int kind, int index, ObjectCursor cursor, const Rect& rect, int handle = geometry::kHandleNone) {
  ObjectHit hit;
  hit.kind = kind;
  hit.index = index;
  hit.cursor = cursor;
  hit.rect = rect;
  hit.handle = handle;
  return hit;
}

}  // namespace

ObjectHit HitTestObject(const ObjectHitQuery& q, const SpreadObjectsView& objects,
                        const std::vector<FrameHitArea>& frames) {
  if (q.coverShows || q.width <= 0 || q.height <= 0) return {};
  ObjectHit hit;
  // Shapes come first and are skipped in viewer mode. The loops over the book's arrays run
  // backwards, so of two overlapping objects of one kind the later one wins; null slots are passed
  // over.
  if (!q.viewerMode && objects.shapes) {
    const auto& shapes = *objects.shapes;
    for (int i = int(shapes.size()) - 1; i >= 0 && !hit.kind; --i) {
      Rect rect;
      if (shapes[i] && OnShownSpread(shapes[i]->spread, q.shownSpread) && HitShape(*shapes[i], q, &rect))
        hit = Found(kObjectShape, i, ObjectCursor::kMove, rect);
    }
  }
  // Links are the one kind tested in both modes.
  if (!hit.kind && objects.links) {
    const auto& links = *objects.links;
    for (int i = int(links.size()) - 1; i >= 0 && !hit.kind; --i) {
      if (!links[i] || !OnShownSpread(links[i]->spread, q.shownSpread)) continue;
      Rect rect = ToRect(SpreadRectToPixels(links[i]->rect, q.width, q.height, q.rightToLeft));
      if (geometry::Contains(rect, q.point)) hit = Found(kObjectLink, i, ObjectCursor::kHand, rect);
    }
  }
  if (!hit.kind && q.viewerMode && q.pageHeight > 0) {
    // Both axes use the ratio of the heights, as the frame areas are stored for an image
    // pageHeight high. A page height of 0 skips the frames.
    auto scale = [&](const Rect& r) {
      return Rect{int32_t(Scaled(r.left, q.height, q.pageHeight)), int32_t(Scaled(r.top, q.height, q.pageHeight)),
                  int32_t(Scaled(r.right, q.height, q.pageHeight)), int32_t(Scaled(r.bottom, q.height, q.pageHeight))};
    };
    // Frames run forwards, unlike the book's objects, and a frame's text wins over its own photo.
    for (size_t i = 0; i < frames.size() && !hit.kind; ++i) {
      Rect text = scale(frames[i].text), photo = scale(frames[i].photo);
      if (geometry::Contains(text, q.point)) {
        hit = Found(kObjectFrameText, int(i), ObjectCursor::kHand, text);
      } else if (frames[i].photoExists && geometry::Contains(photo, q.point)) {
        hit = Found(kObjectFramePhoto, int(i), ObjectCursor::kHand, photo);
      }
    }
  }
  if (!hit.kind && !q.viewerMode && objects.clipArts) {
    const auto& arts = *objects.clipArts;
    for (int i = int(arts.size()) - 1; i >= 0 && !hit.kind; --i) {
      if (!arts[i] || !OnShownSpread(arts[i]->spread, q.shownSpread)) continue;
      Rect rect = ToRect(SpcaToPixels(*arts[i], q.width, q.height, q.pageHeight, q.rightToLeft));
      if (geometry::Contains(rect, q.point)) hit = Found(kObjectClipArt, i, ObjectCursor::kMove, rect);
    }
  }
  if (!hit.kind && !q.viewerMode && objects.attachments) {
    const auto& files = *objects.attachments;
    for (int i = int(files.size()) - 1; i >= 0 && !hit.kind; --i) {
      if (!files[i] || !OnShownSpread(files[i]->spread, q.shownSpread)) continue;
      Rect rect = ToRect(SpreadRectToPixels(files[i]->rect, q.width, q.height, q.rightToLeft));
      if (rect.right <= rect.left || rect.bottom <= rect.top) continue;
      // The rectangle is tested through its handles rather than by Contains, and the result is
      // kept in the hit so that a drag knows what to move.
      int handle = geometry::HitTestHandle(kAttachmentHandle, rect, q.point, 0, true);
      if (handle != geometry::kHandleNone)
        hit = Found(kObjectAttachment, i, ObjectCursor::kHandle, rect, handle);
    }
  }
  // Only the object found is judged. When it gives way to a strip the answer is no hit, and the
  // objects after it in the order are not tried.
  if (hit.kind && !HitStands(q, hit.rect)) return {};
  return hit;
}

// The limits come from the corner opposite the dragged one. For an object from 100 to 200 on a
// page from 0 to 1000, the top left handle may go from 0 to 190 each way. Anything but a corner
// gets the whole page.
Rect AttachmentDragBounds(int handle, const Rect& o, const Rect& page) {
  constexpr int kKeep = 10;
  switch (handle) {
    case geometry::kHandleTopLeft: return {page.left, page.top, o.right - kKeep, o.bottom - kKeep};
    case geometry::kHandleTopRight: return {o.left + kKeep, page.top, page.right, o.bottom - kKeep};
    case geometry::kHandleBottomLeft: return {page.left, o.top + kKeep, o.right - kKeep, page.bottom};
    case geometry::kHandleBottomRight: return {o.left + kKeep, o.top + kKeep, page.right, page.bottom};
    default: return page;
  }
}

// Moves the two edges that meet at the handle, or all four for anything but a corner, which keeps
// the size. Nothing is limited here, so the offset must already respect AttachmentDragBounds.
Rect AttachmentDragged(int handle, const Rect& s, int dx, int dy) {
  Rect r = s;
  switch (handle) {
    case geometry::kHandleTopLeft: r.left += dx; r.top += dy; break;
    case geometry::kHandleTopRight: r.right += dx; r.top += dy; break;
    case geometry::kHandleBottomLeft: r.left += dx; r.bottom += dy; break;
    case geometry::kHandleBottomRight: r.right += dx; r.bottom += dy; break;
    default: r = {s.left + dx, s.top + dy, s.right + dx, s.bottom + dy}; break;
  }
  return r;
}

_SPSHAPE ShapeDragged(const _SPSHAPE& saved, int dx, int dy, int w, int h, bool rightToLeft) {
  ::SpreadRect box;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  SpshapeToPixels(saved, w, h, rightToLeft, &box, &x1, &y1, &x2, &y2);
  const bool hasBox = !saved.box.IsEmpty();
  // A shape without a box passes an empty one on, so that the offset does not turn it into a real
  // rectangle.
  const ::SpreadRect moved = hasBox ? ::SpreadRect{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy} : ::SpreadRect{};
  _SPSHAPE next = SpshapeFromPixels(saved.kind, saved.spread, saved.lineWidth, saved.colour, moved, x1 + dx, y1 + dy,
                                    x2 + dx, y2 + dy, w, h, rightToLeft);
  // Cleared again after the conversion, so the shape still counts as having no box whatever the
  // conversion made of the empty one.
  if (!hasBox) next.box = {};
  // The head size is not among the arguments of SpshapeFromPixels and would be lost without this
  // copy.
  next.headSize = saved.headSize;
  return next;
}

_SPCA ClipArtDragged(const _SPCA& saved, int dx, int dy, int w, int h, int pageHeight, bool rightToLeft) {
  const ::SpreadRect start = SpcaToPixels(saved, w, h, pageHeight, rightToLeft);
  // Starts as a full copy, so fields that the centre conversion does not set keep their saved
  // values. The offset is applied to the pixel rectangle, from which the new centre is then taken.
  _SPCA next = saved;
  SpcaCentreFromPixels(next, {start.left + dx, start.top + dy, start.right + dx, start.bottom + dy}, w, h, rightToLeft);
  return next;
}

}  // namespace bookview
