// The main view's settings command.
#include <windows.h>

#include "manager/dialogs/settings_dialog.h"
#include "manager/shell/child_view.h"
#include "manager/shell/shelfwright_app.h"

void CChildView::OnSettings() {
  CShelfwrightApp* app = TheApp();
  // A moved data root is a copy of the folders: shelf names still held here
  // go into it too.
  m_store->SaveShelves();
  const std::wstring root = app->m_strDataRoot;
  CSettingDlg dialog(*app);
  if (dialog.DoModal(hwnd()) != IDOK) return;
  SaveSettings(*app);
  if (app->m_strDataRoot != root) {
    // The lists' shelves and books point into the old root, which is gone.
    m_store->SetDataRoot(app->m_strDataRoot);
    LoadShelves();
  }
}
