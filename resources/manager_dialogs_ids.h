// Resource ids of the manager's small dialogs (licence agreement, backup
// reminder, overview picture, trash folder, shelf name).
#pragma once

#define IDD_LICENSE_JA 1532
#define IDD_LICENSE_EN 1533
#define IDC_LICENSE_TEXT 1536

#define IDD_BACKUP 1522
#define IDC_BACKUP_MESSAGE 1134
#define IDC_BACKUP_SHOW_METHOD 101
#define IDS_BACKUP_MESSAGE_JA 131

#define IDD_OVERVIEW 1523

#define IDD_RECYCLE 1551
#define IDC_RECYCLE_NOTICE 212
#define IDC_RECYCLE_OPEN 208
#define IDC_RECYCLE_EXPLANATION 211
#define IDC_RECYCLE_EMPTY 210

#define IDD_SHELF_NAME_JA 150
#define IDD_SHELF_NAME_EN 1502
#define IDC_SHELF_NAME 1039
