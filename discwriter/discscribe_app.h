// Discscribe's application object: no main window; the whole work runs in
// ExitInstance and its result is the exit code (see disc_writer.h).
//
// Command line: "Discscribe.exe" "<folder>"
#pragma once

#include <string>

#include "framework/application.h"

class CDiscscribeApp : public CApplication {
 public:
  const std::wstring& Folder() const { return folder_; }

 protected:
  bool InitInstance() override;
  int ExitInstance() override;

 private:
  std::wstring folder_;
};
