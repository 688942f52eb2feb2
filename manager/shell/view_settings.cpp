// The main view's settings command.
#include <windows.h>

#include "bookmodel/recycle_folder.h"
#include "manager/dialogs/settings_dialog.h"
#include "manager/shell/child_view.h"
#include "manager/shell/shelfwright_app.h"
#include "manager/storage/data_root.h"

void CChildView::OnSettings() {
  CShelfwrightApp* app = TheApp();
  // A moved data root is a copy of the folders: shelf names still held here
  // go into it too.
  m_store->SaveShelves();
  ManagerSettingsValues values;
  values.edition = app->m_nEdition;
  values.portable = app->m_bUseRegIni != 0;
  values.defaultDataRoot = DefaultDataFolder({app->m_nEdition, values.portable, app->ProgramFolder()});
  values.dataRoot = app->m_strDataRoot;
  values.backupSpan = app->m_nBackupSpan;
  values.recycleNotice = app->m_nRecycleNotice;
  values.importOrder = app->m_nImportOrder;
  CSettingDlg dialog(values);
  if (dialog.DoModal(hwnd()) != IDOK) return;
  app->m_nBackupSpan = values.backupSpan;
  app->m_nRecycleNotice = values.recycleNotice;
  app->m_nImportOrder = values.importOrder;
  const bool moved = values.dataRoot != app->m_strDataRoot;
  if (moved) {
    app->m_strDataRoot = values.dataRoot;
    if (app->m_pRecycle) app->m_pRecycle->SetRoot(values.dataRoot);
  }
  SaveSettings(*app);
  if (moved) {
    // The lists' shelves and books point into the old root, which is gone.
    m_store->SetDataRoot(app->m_strDataRoot);
    LoadShelves();
  }
}
