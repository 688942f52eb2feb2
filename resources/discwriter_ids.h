// Resource ids of Discscribe: its title, the recorder choice and the
// blank-medium prompt (the wait window is the foundation's).
#pragma once

#define IDS_DISCSCRIBE_TITLE 128

// The recorder choice (Japanese / English twins) and its list.
#define IDD_SELECT_DRIVE_JA 1001
#define IDD_SELECT_DRIVE_EN 1002
#define IDC_DRIVE_LIST 1000

// The prompt for a blank medium.
#define IDS_INSERT_BLANK_MEDIA_JA 1003
#define IDS_INSERT_BLANK_MEDIA_EN 1004
