#include "discwriter/discscribe_app.h"

#include <shellapi.h>

#include "discwriter/disc_writer.h"
#include "foundation/messages.h"
#include "resources/discwriter_ids.h"

bool CDiscscribeApp::InitInstance() {
  SetMessageBoxCaption(LoadResourceString(IDS_DISCSCRIBE_TITLE));
  int count = 0;
  if (wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count)) {
    if (count > 1) folder_ = args[1];
    LocalFree(args);
  }
  // There is no main window for a message loop to serve: returning false
  // goes straight on to ExitInstance, which does the work.
  return false;
}

int CDiscscribeApp::ExitInstance() { return RunDiscWriter(folder_); }
