// Resource ids of the foundation library: its messages and cursors.
#pragma once

#define IDS_COPY_ERROR_JA 11836
#define IDS_COPY_ERROR_EN 11837

// The move cursor of the selection handles (LoadHandleCursor).
#define IDC_MOVE_HANDLE 11105
