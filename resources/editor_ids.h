// Resource ids of the editor (Pagewright).
#pragma once

#define IDR_MAINFRAME 100  // the main frame and its icon

#define IDS_INVALID_PARAMETER_JA 811
#define IDS_INVALID_PARAMETER_EN 824
#define IDS_ASK_EXIT_JA 852
#define IDS_ASK_EXIT_EN 832
