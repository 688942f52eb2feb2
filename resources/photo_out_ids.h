// Resource ids of the editor's ways to get photos out: saving images, the
// image clipboard and the slideshow choice.
#pragma once

// The save choice: the selected photo, photos chosen in the browser, all.
#define IDD_SEL_SAVE_JA 654
#define IDD_SEL_SAVE_EN 655
#define IDC_SAVE_SELECTED 656
#define IDC_SAVE_ALL 657
#define IDC_SAVE_CHOSEN 658
#define IDS_ASK_SAVE_INTO_FULL_JA 949
#define IDS_ASK_SAVE_INTO_FULL_EN 950

// The image clipboard: copy or paste.
#define IDD_CLIPBOARD_JA 2385
#define IDD_CLIPBOARD_EN 2386
#define IDC_CLIPBOARD_COPY 1289
#define IDC_CLIPBOARD_PASTE 1290
#define IDS_CLIP_COPY_FAILED_JA 1571
#define IDS_CLIP_COPY_FAILED_EN 1572
#define IDS_CLIP_COPIED_JA 1573
#define IDS_CLIP_COPIED_EN 1574
#define IDS_CLIP_EMPTY_JA 1575
#define IDS_CLIP_EMPTY_EN 1576
#define IDS_FOLDER_CREATE_FAILED_JA 11825
#define IDS_FOLDER_CREATE_FAILED_EN 11826

// The slideshow choice: photos or the book.
#define IDD_SLIDESHOW_SEL_JA 3662
#define IDD_SLIDESHOW_SEL_EN 3663
#define IDC_SLIDESHOW_IMAGES 1239
#define IDC_SLIDESHOW_BOOK 1241
#define IDS_SLIDESHOW_UNAVAILABLE_JA 3664
#define IDS_SLIDESHOW_UNAVAILABLE_EN 3665
