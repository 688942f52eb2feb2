// Resource ids of ordering, browsing and finding the book's photos.
#pragma once

// The sort method choice.
#define IDD_SEL_SORT_JA 30219
#define IDD_SEL_SORT_EN 30220
#define IDC_SORT_DRAG 30223
#define IDC_SORT_CLICK 1555
#define IDC_SORT_INFO 1559
#define IDC_SORT_DATE 1560
#define IDC_SORT_NAME 1561

// The information item to sort by (Japanese only).
#define IDD_SORT_INFO 2345
#define IDC_SORT_INFO_FIRST 30325  // six radios, 30325..30330
#define IDC_SORT_INFO_LAST 30330

#define IDS_ASK_SORT_JA 883
#define IDS_ASK_SORT_EN 884
#define IDS_ASK_CLICK_ORDER_JA 1569
#define IDS_ASK_CLICK_ORDER_EN 1570

// The thumbnail browser.
#define IDD_TN_DLG_JA 2440
#define IDD_TN_DLG_EN 2470
#define IDC_TN_DELETE 30216
#define IDC_TN_HELP 2441
#define IDC_TN_INFO_LABEL 2477
#define IDC_TN_INFO 2478
#define IDC_TN_SIZE_LABEL 2479
#define IDC_TN_SIZE 2480
#define IDC_TN_LIST 2481  // the grid window, made in code

// The photo search.
#define IDD_SEARCH_JA 3940
#define IDD_SEARCH_EN 3941
#define IDC_SEARCH_NAME 3942
#define IDC_SEARCH_FROM 3943
#define IDC_SEARCH_TO 3944
#define IDC_SEARCH_CAPTION 3945
#define IDS_SEARCH_NONE_JA 3946
#define IDS_SEARCH_NONE_EN 3947
