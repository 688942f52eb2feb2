// The product titles of the editions. The editor, the manager and Rozizu key
// their settings on the same titles, so all programs meet in one registry key.
#pragma once

#include <string>

// Each edition's product title (1, 2, 3, 7, 9; any other: the plain manager).
std::u16string EditionTitle(int edition, bool japanese);
// The manager's title as the manager itself would choose it from "q7data".
std::u16string ManagerTitle(int q7dataCode, bool japanese);
