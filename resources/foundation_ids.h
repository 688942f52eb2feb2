// Resource ids of the foundation library: its messages and cursors.
#pragma once

#define IDS_COPY_ERROR_JA 11836
#define IDS_COPY_ERROR_EN 11837
#define IDS_FILE_NOT_WRITTEN_JA 11008
#define IDS_FILE_NOT_WRITTEN_EN 11009
#define IDS_DISK_FULL_JA 11010
#define IDS_DISK_FULL_EN 11011

// The move cursor of the selection handles (LoadHandleCursor).
#define IDC_MOVE_HANDLE 11105

// The progress window.
#define IDD_PROGRESS 11100
#define IDC_PROGRESS_BAR 11101

// The disc-or-folder chooser: the plain twins and the two construction-photo
// forms (Japanese only), with their buttons and picture.
#define IDD_CD_OR_HDD_JA 11717
#define IDD_CD_OR_HDD_EN 11718
#define IDD_CD_OR_HDD_PHOTO_LEDGER 163
#define IDD_CD_OR_HDD_BUILDING 159
#define IDC_WRITE_TO_DISC 11715
#define IDC_SAVE_TO_DISK 11716
#define IDC_FOLDER_PICTURE 1119
#define IDB_FOLDER_STRUCTURE 1120

// The modeless "Please wait ..." window (disc writing, disc and folder copies).
#define IDD_WAIT_JA 11719
#define IDD_WAIT_EN 11720
