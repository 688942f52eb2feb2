/*
 * Shows one message from a pair of string resources in an ownerless box.
 */
#include "manager/storage/folder_create_error.h"

#include "foundation/messages.h"
#include "resources/manager_ids.h"

void ShowFolderCreateError() {
  ShowMessageBox(nullptr, LoadStringPair(IDS_FOLDER_CREATE_FAILED_JA, IDS_FOLDER_CREATE_FAILED_EN),
                 MB_ICONINFORMATION);
}
