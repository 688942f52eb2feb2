// Resources of editing the spread's objects in the book window: the
// commands of the objects' context menu, their texts and the coordinate
// dialog.
#pragma once

// Commands (the context menu's items).
#define ID_OBJ_DELETE_CLIPART 3450
#define ID_OBJ_DELETE_ATTACHMENT 3451
#define ID_OBJ_DELETE_LINK 3452
#define ID_OBJ_DELETE_SHAPE 3453
#define ID_OBJ_COORDS_ATTACHMENT 3454
#define ID_OBJ_COORDS_LINK 3455
#define ID_OBJ_EDIT_TEXT 3456
#define ID_OBJ_PRINT 3458
#define ID_OBJ_COPY 3459
#define ID_OBJ_PASTE 3460
#define ID_OBJ_ALL_SPREADS_ATTACHMENT 3470
#define ID_OBJ_ALL_SPREADS_CLIPART 3471
#define ID_OBJ_ALL_SPREADS_LINK 3472
#define ID_OBJ_ALL_SPREADS_SHAPE 3473
#define ID_OBJ_SHOW_CONTROLS 3474

// The coordinate dialog (one template for every language).
#define IDD_COORDS 2155
#define IDC_COORD_LEFT 11103
#define IDC_COORD_TOP 11106
#define IDC_COORD_RIGHT 11102
#define IDC_COORD_BOTTOM 11107
// Labels and the range line: their texts follow the system's language.
#define IDC_COORD_RANGE 11110
#define IDC_COORD_LEFT_LABEL 11111
#define IDC_COORD_TOP_LABEL 11112
#define IDC_COORD_RIGHT_LABEL 11113
#define IDC_COORD_BOTTOM_LABEL 11114
#define IDS_COORDS_OUT_OF_RANGE 3302

// Menu texts (Japanese/English pairs).
#define IDS_OBJ_DELETE_JA 21640
#define IDS_OBJ_DELETE_EN 21641
#define IDS_OBJ_COORDS_JA 21642
#define IDS_OBJ_COORDS_EN 21643
#define IDS_OBJ_EDIT_JA 21644
#define IDS_OBJ_EDIT_EN 21645
#define IDS_OBJ_PRINT_JA 21646
#define IDS_OBJ_PRINT_EN 21647
#define IDS_OBJ_COPY_JA 21648
#define IDS_OBJ_COPY_EN 21649
#define IDS_OBJ_PASTE_JA 21650
#define IDS_OBJ_PASTE_EN 21651
#define IDS_OBJ_ALL_SPREADS_JA 21652
#define IDS_OBJ_ALL_SPREADS_EN 21653
#define IDS_OBJ_SHOW_CONTROLS_JA 21654
#define IDS_OBJ_SHOW_CONTROLS_EN 21655
