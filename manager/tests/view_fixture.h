// The manager's main frame as the view tests make it: edition, data root and
// program folder set, the view's client 1004 x 700, shown and painted.
#pragma once

#include <string>

#include "framework/testing/gui_support.h"
#include "manager/shell/child_view.h"
#include "manager/shell/main_frame.h"
#include "manager/shell/shelfwright_app.h"

namespace mtest {

// The view, or null when the frame could not be made or shown.
inline CChildView* OpenMainFrame(CShelfwrightApp& app, int edition, const std::wstring& root,
                                 const std::wstring& programs) {
  app.SetEdition(edition);
  app.m_strDataRoot = root;
  app.SetProgramFolder(programs);
  app.m_rcWindow = {20, 20, 20 + 1006, 20 + 702};
  if (!app.CreateMainFrame() || !app.Frame()->View()) return nullptr;
  if (!bwtest::PumpUntil([&] { return IsWindowVisible(app.Frame()->hwnd()) != 0; })) return nullptr;
  bwtest::PumpMessagesFor(200);
  return app.Frame()->View();
}

}  // namespace mtest
