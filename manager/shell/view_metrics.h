// The main view's measures from its client size: width W, height H, the
// split A between the banner's halves and the gap d that the trash button
// leaves, shared by its buttons, painting and hints.
#pragma once

#include <windows.h>

#include <cmath>

#include "resources/manager_shell_ids.h"

inline // a * b / c to the nearest integer.
int MulDivRound(int a, int b, int c) { return int(std::lround(double(a) * b / c)); }

// The client size and the two numbers every placement starts from: the
// shelf list's width A, and d, the 16 pixels the lists grow by when there is
// no trash-folder button under them.
struct ViewMetrics {
  int W, H, A, d;
};

inline ViewMetrics MetricsOf(HWND view) {
  RECT client;
  GetClientRect(view, &client);
  const int W = client.right, H = client.bottom;
  return {W, H, MulDivRound(W, 440, 1024), GetDlgItem(view, IDC_TRASH_FOLDER) ? 0 : 16};
}
