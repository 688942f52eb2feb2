// Resource ids of Discscribe: its title, the recorder choice, the wait window
// and the blank-medium prompt.
#pragma once

#define IDS_DISCSCRIBE_TITLE 128

// The recorder choice (Japanese / English twins) and its list.
#define IDD_SELECT_DRIVE_JA 1001
#define IDD_SELECT_DRIVE_EN 1002
#define IDC_DRIVE_LIST 1000

// "Please wait ..." while the folder is added to the disc image.
#define IDD_DISC_WAIT_JA 11719
#define IDD_DISC_WAIT_EN 11720

// The prompt for a blank medium.
#define IDS_INSERT_BLANK_MEDIA_JA 1003
#define IDS_INSERT_BLANK_MEDIA_EN 1004
