// Resource ids of the framework tests.
#pragma once

#define IDD_TEST_JA 901
#define IDD_TEST_EN 907
#define IDD_TEST_JA_ONLY 903
#define IDC_TEST_RADIO1 910
#define IDC_TEST_RADIO2 911
#define IDC_TEST_RADIO3 912
#define IDC_TEST_NUMBER 913
#define IDC_TEST_LABEL 914
#define IDM_TEST_POPUP 920
#define ID_TEST_FIRST 921
// The command expected after two presses of Down and Enter in the two-item popup menu.
#define ID_TEST_SECOND 922
