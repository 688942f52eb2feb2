// Resources of the rich-text editor and the objects' context menu it shares
// with the book window.
#pragma once

#define IDD_RTF_JA 2150
#define IDD_RTF_EN 2151
#define IDB_RTF_TOOLBAR 2102
#define IDC_RTF_EDIT 2152
#define IDC_RTF_PREVIEW 2153

// Toolbar buttons, in their order on the bar.
#define ID_RTF_FONT 57696
#define ID_RTF_BOLD 2131
#define ID_RTF_ITALIC 2132
#define ID_RTF_UNDERLINE 2133
#define ID_RTF_COLOUR 2134

// The font dialog with its "set as default" check box.
#define IDD_RTF_FONT_JA 2472
#define IDD_RTF_FONT_EN 2473
#define IDC_RTF_SET_DEFAULT 2474

// The objects' context menu: one popup holding a placeholder; the items are
// added by the code that shows it.
#define IDM_OBJECT_MENU 3461
#define ID_OBJECT_MENU_PLACEHOLDER 3462
#define ID_RTF_COPY 3463
#define ID_RTF_PASTE 3464

// Texts (Japanese/English pairs).
#define IDS_RTF_COPY_JA 21630
#define IDS_RTF_COPY_EN 21631
#define IDS_RTF_PASTE_JA 21632
#define IDS_RTF_PASTE_EN 21633
#define IDS_RTF_CLOSE_JA 21634
#define IDS_RTF_CLOSE_EN 21635
#define IDS_RTF_VIEW_CAPTION_JA 21636
#define IDS_RTF_VIEW_CAPTION_EN 21637
