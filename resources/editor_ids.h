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
// Files an import left out, named one a line after the text.
#define IDS_IMPORT_REFUSED_JA 21700
#define IDS_IMPORT_REFUSED_EN 21701
#define IDS_IMPORT_REFUSED_MORE_JA 21702
#define IDS_IMPORT_REFUSED_MORE_EN 21703
// Started on a folder without a book: which book the editor opened instead.
#define IDS_OPENED_DEFAULT_BOOK_JA 21704
#define IDS_OPENED_DEFAULT_BOOK_EN 21705
// The book's folder holds another book at a save: where the book went instead.
#define IDS_BOOK_SAVED_ASIDE_JA 21706
#define IDS_BOOK_SAVED_ASIDE_EN 21707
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
// The web book.
#define IDS_NO_NETWORK_JA 803
#define IDS_NO_NETWORK_EN 829
#define IDS_NO_WEB_BOOK_YET_JA 840
#define IDS_NO_WEB_BOOK_YET_EN 830
#define IDS_ASK_WEB_MANAGEMENT_JA 808
#define IDS_ASK_WEB_MANAGEMENT_EN 815
#define IDS_ASK_WEB_UPLOAD_JA 945
#define IDS_ASK_WEB_UPLOAD_EN 946
#define IDS_WEB_SPREAD_LIMIT_JA 740
#define IDS_WEB_SPREAD_LIMIT_EN 741
#define IDS_WEB_HEIGHT_LIMIT_JA 801
#define IDS_WEB_HEIGHT_LIMIT_EN 835
#define IDS_WEB_MUSIC_LIMIT_JA 924
#define IDS_WEB_MUSIC_LIMIT_EN 925
#define IDS_WEB_SLOW_LINE_JA 930
#define IDS_WEB_FILE_LIMIT_JA 926
#define IDS_WEB_FILE_LIMIT_EN 927
#define IDS_WEB_TRANSFER_FAILED_JA 841
#define IDS_WEB_TRANSFER_FAILED_EN 820

// The delete choice.
#define IDD_SEL_DEL_JA 648
#define IDD_SEL_DEL_EN 649
#define IDC_DELETE_SELECTED 650
#define IDC_DELETE_ALL 651
#define IDC_DELETE_CHOSEN 652

// The web book choice.
#define IDD_WEB_BOOK_SEL_JA 3688
#define IDD_WEB_BOOK_SEL_EN 3689
#define IDC_WEB_BOOK_CREATE 3690
#define IDC_WEB_BOOK_MANAGE 3691

// Where added photos go.
#define IDD_SEL_POS_JA 644
#define IDD_SEL_POS_EN 645
#define IDC_INSERT_AT_FOCUS 646
#define IDC_ADD_AT_END 647

// The photo information dialog.
#define IDD_EXIF 174
#define IDC_EXIF_LIST 486
#define IDC_EXIF_COPY 1284
#define IDB_EXIF_ICONS 606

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
