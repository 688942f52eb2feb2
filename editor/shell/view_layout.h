// The main view's buttons (which exist in which edition, their tips, sprite
// cells and enabling rules) and the places of all its children, as pure
// functions of the client size, the thumbnail size level and the edition.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

enum class EnableRule { kAlways, kPhotos, kPhotosAndSelection };

struct ViewButton {
  UINT id;
  UINT bitmap;  // sprite strip (the Japanese/English pair gives the language's)
  int cell;
  EnableRule rule;
  std::wstring tip;
};

// The buttons of the edition in creation order (window buttons, bottom row,
// left column, the row at y 43, then the top right).
std::vector<ViewButton> ViewButtons(int edition, bool japanese, bool searchHits);
bool ViewButtonExists(UINT id, int edition);
// Whether a button of this rule is enabled.
bool IsButtonEnabled(EnableRule rule, bool photos, bool selection);

// The thumbnail size level as stored ("app"/"tnsize2"): 0..5, else 0.
int ClampSizeLevel(int level);
int ListItemHeight(int level);  // 20L + 76

struct ChildPlace {
  UINT id;
  RECT rect;  // x, y, right, bottom in client coordinates
};

// Places of every button of the edition, the photo list (300) and the
// summary (301) in a client area of width x height.
std::vector<ChildPlace> ComputeViewLayout(int width, int height, int level, int edition);
// The book frame's rectangle: the spread's natural size (2 x page + 40 by
// page + 42) fitted without enlarging below the buttons, right of the list.
RECT BookFrameRect(int width, int height, int level, int edition, int pageWidth, int pageHeight);
// The area the drop hint is centred in: the photo list with its side margin.
RECT HelpArea(int height, int level);

// The summary line under the title band. `freeBytes` null: the book folder
// has no drive letter (a network path); `freeOk` false: the query failed.
std::wstring FormatSummaryText(int edition, bool japanese, int photos, uint64_t folderBytes, bool hasDrive,
                               bool freeOk, uint64_t freeBytes);

// The maker's pages (home page, web manual) for an edition and language.
std::wstring HomePagePath(int edition, bool japanese);
std::wstring ManualPagePath(int edition, bool japanese);
// Editions whose Japanese manual is installed beside the program.
bool HasLocalManual(int edition);

// The frame's rectangle while an edge or corner (handle code 1..8) is dragged
// by dx, dy: never smaller than minWidth x minHeight, a left or top edge
// stopping where the size would fall below it.
RECT ResizeFrameRect(const RECT& start, int code, int dx, int dy, int minWidth, int minHeight);
