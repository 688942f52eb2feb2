#include "discwriter/discscribe_app.h"

#include "discwriter/disc_writer.h"
#include "foundation/messages.h"
#include "foundation/program_main.h"
#include "resources/discwriter_ids.h"

bool CDiscscribeApp::InitInstance() {
  SetMessageBoxCaption(LoadResourceString(IDS_DISCSCRIBE_TITLE));
  const std::vector<std::wstring> args = CommandLineArguments();
  if (args.size() > 1) folder_ = args[1];
  // There is no main window for a message loop to serve: returning false
  // goes straight on to ExitInstance, which does the work.
  return false;
}

int CDiscscribeApp::ExitInstance() { return RunDiscWriter(folder_); }
