/*
 * Shows the folder creation message, in Japanese or English, without an owner window.
 */
#include "manager/storage/storage_env.h"

#include "foundation/messages.h"
#include "resources/manager_ids.h"

void ShowFolderCreateError() {
  ShowMessageBox(nullptr, LoadStringPair(IDS_FOLDER_CREATE_FAILED_JA, IDS_FOLDER_CREATE_FAILED_EN),
                 MB_ICONINFORMATION);
}
