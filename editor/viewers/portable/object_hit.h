// Which spread object lies under the mouse in the page viewer, and the drag
// geometry of the objects: free of windows.h so the rules are table-tested on
// the host.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bookmodel/portable/spread_objects.h"
#include "foundation/portable/geometry.h"

namespace bookview {

// What a hit found (the kinds the context menu and the commands act on).
enum ObjectKind : int {
  kObjectNone = 0,
  kObjectFrameText = 1,   // a frame's text area (viewer mode)
  kObjectFramePhoto = 2,  // a frame's photo whose file exists (viewer mode)
  kObjectClipArt = 3,
  kObjectAttachment = 4,
  kObjectLink = 5,
  kObjectShape = 6,
};

enum class ObjectCursor { kArrow, kMove, kHand, kHandle };

// A frame of the shown spread as the last render placed it, in page-image
// pixels at the profile's page height.
struct FrameHitArea {
  geometry::Rect text;
  geometry::Rect photo;
  bool photoExists = false;
};

// The book's objects (the arrays the book owns).
struct SpreadObjectsView {
  const std::vector<std::unique_ptr<_SPCA>>* clipArts = nullptr;
  const std::vector<std::unique_ptr<_SPADD>>* attachments = nullptr;
  const std::vector<std::unique_ptr<_SPLINK>>* links = nullptr;
  const std::vector<std::unique_ptr<_SPSHAPE>>* shapes = nullptr;
};

struct ObjectHitQuery {
  int width = 0, height = 0;  // page viewer client size (the whole spread)
  bool coverShows = false;
  bool viewerMode = false;
  bool rightToLeft = false;
  int shownSpread = 0;
  int pageHeight = 0;  // the profile's page height
  geometry::Point point;  // page viewer client coordinates
};

struct ObjectHit {
  int kind = kObjectNone;
  int index = -1;  // in the book's array of that kind, or the frame's index
  ObjectCursor cursor = ObjectCursor::kArrow;
  int handle = geometry::kHandleNone;  // attached files: the handle under the point
  geometry::Rect rect;  // the object's pixel rectangle
};

// Half size of the attached files' corner handles.
constexpr int kAttachmentHandle = 8;
// A line width beyond this is treated as this much: a hostile record with a
// huge width would otherwise cover the whole spread.
constexpr int kMaxHitLineWidth = 64;

// The object shows on the shown spread: its own, or every spread.
inline bool OnShownSpread(int32_t spreadField, int shown) { return spreadField == shown || spreadField < 0; }

ObjectHit HitTestObject(const ObjectHitQuery& query, const SpreadObjectsView& objects,
                        const std::vector<FrameHitArea>& frames);

// Where the cursor may go while an attached file's handle is dragged, so that
// the object keeps at least 10 pixels each way: `object` and `page` in the
// same coordinates (the screen's).
geometry::Rect AttachmentDragBounds(int handle, const geometry::Rect& object, const geometry::Rect& page);
// The rectangle after moving `handle` (a corner, or inside: the whole
// rectangle) by (dx, dy).
geometry::Rect AttachmentDragged(int handle, const geometry::Rect& start, int dx, int dy);
// A shape dragged (dx, dy) pixels of a w x h spread from where it stood at
// the press: its box, when it has one, and both of its points move.
_SPSHAPE ShapeDragged(const _SPSHAPE& saved, int dx, int dy, int w, int h, bool rightToLeft);
// Clip art dragged likewise: its centre follows.
_SPCA ClipArtDragged(const _SPCA& saved, int dx, int dy, int w, int h, int pageHeight, bool rightToLeft);

}  // namespace bookview
