// The manager's pictures, drawn at run time: the button strips of the main
// view, the banner strip, the window icon and the move cursor's icon.
#pragma once

#include <windows.h>

// Strip ids of the main view's buttons.
enum ShellStrip : int {
  kStripTopIcons = 127,    // 17 x 17: 0 -, 1 home, 2 update, 3 help, 4 minimise, 5 exit, 6 settings
  kStripTrash = 130,       // 17 x 17
  kStripBannerActive = 132,
  kStripBannerInactive = 155,
  kStripArrows = 615,      // 18 x 18: top, up, down, bottom
  kStripCommandsJa = 617,  // 70 x 18: edit, add, delete, open, duplicate, operations
  kStripCommandsEn = 618,
  kStripShelfFileJa = 620,  // 126 x 18
  kStripShelfFileEn = 621,
  kStripShelfDiscJa = 625,
  kStripShelfDiscEn = 626,
  kStripImportXml = 640,   // 18 x 18
  kStripLoadBook = 641,
  kStripLoadShelf = 642,
};

// The strip (two rows: normal, pressed), made on first use and kept for the
// process; null for an unknown id.
HBITMAP ShellStripBitmap(int id);
SIZE ShellStripCell(int id);

// New icons the caller destroys.
HICON MakeShelfIcon(int size);
HICON MakeMoveIcon();  // 32 x 32: a four-way arrow
