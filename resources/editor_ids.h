// Resource ids of the editor (Pagewright).
#pragma once

#define IDR_MAINFRAME 100  // the main frame and its icon

#define IDS_INVALID_PARAMETER_JA 811
#define IDS_INVALID_PARAMETER_EN 824
#define IDS_ASK_EXIT_JA 852
#define IDS_ASK_EXIT_EN 832

// The main view's drop hint.
#define IDS_DROP_HINT_JA 742
#define IDS_DROP_HINT_EN 743
// Messages of the main view's commands.
#define IDS_NO_SPREADS_JA 856
#define IDS_NO_SPREADS_EN 858
#define IDS_NO_SELECTION_JA 859
#define IDS_NO_SELECTION_EN 826
#define IDS_ASK_DELETE_ONE_JA 842
#define IDS_ASK_DELETE_ONE_EN 845
#define IDS_ASK_DELETE_ALL_JA 844
#define IDS_ASK_DELETE_ALL_EN 849
#define IDS_ACTUAL_SIZE_JA 910
#define IDS_ACTUAL_SIZE_EN 911
#define IDS_BOOK_FILE_NOTE_JA 948
// The question before a disc or folder copy, by edition (Japanese) or in English.
#define IDS_ASK_DISC_JA 899
#define IDS_ASK_DISC_OZK_JA 900
#define IDS_ASK_DISC_STEWARD_JA 901
#define IDS_ASK_DISC_EN 902
#define IDS_ASK_DISC_LEDGER_JA 909

// The delete choice.
#define IDD_SEL_DEL_JA 648
#define IDD_SEL_DEL_EN 649
#define IDC_DELETE_SELECTED 650
#define IDC_DELETE_ALL 651
#define IDC_DELETE_CHOSEN 652

// Where added photos go.
#define IDD_SEL_POS_JA 644
#define IDD_SEL_POS_EN 645
#define IDC_INSERT_AT_FOCUS 646
#define IDC_ADD_AT_END 647

// Commands of the main view.
#define ID_VIEW_DELETE 302
#define ID_VIEW_MOVE_TOP 304
#define ID_VIEW_MOVE_UP 305
#define ID_VIEW_MOVE_DOWN 306
#define ID_VIEW_MOVE_BOTTOM 307
#define ID_VIEW_ROTATE_RIGHT 308
#define ID_VIEW_ROTATE_LEFT 309
#define ID_VIEW_SORT 310
#define ID_VIEW_SEARCH 311
#define ID_VIEW_INSERT_BLANK 313
#define ID_VIEW_OPEN_IMAGE 314
#define ID_VIEW_ADD_IMAGES 315
#define ID_VIEW_COVER_PHOTO 316
#define ID_VIEW_EXIF 317
#define ID_VIEW_CLIPBOARD 318
#define ID_VIEW_SAVE_IMAGES 319
#define ID_VIEW_GO_TO_PHOTO 323
#define ID_VIEW_SCROLL_TO_SPREAD 324
#define ID_VIEW_THUMB_SIZE 325
#define ID_VIEW_ACTUAL_SIZE 411
#define ID_VIEW_MANAGER 412
#define ID_VIEW_BOOK_SETTINGS 413
#define ID_VIEW_BOOK_FILE 421
#define ID_VIEW_WEB_BOOK 422
#define ID_VIEW_DISC 425
#define ID_VIEW_HOME_PAGE 436
#define ID_VIEW_MANUAL 437
#define ID_VIEW_MINIMIZE 438
#define ID_VIEW_CLOSE 439
#define ID_VIEW_SLIDESHOW 480
#define ID_VIEW_PRINT 3458
#define IDC_PHOTO_LIST 300
#define IDC_SUMMARY 301
