// Resources of the book window, the page viewer and the navigation bar.
#pragma once

#define IDC_BOOK_MOVE_RES 11105  // the move cursor of the foundation resources
#define IDB_BAR_BUTTONS_RES 30068
