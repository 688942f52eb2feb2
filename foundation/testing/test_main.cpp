// The main of every Wine test program: OLE for the window and drag tests, and
// no message box may ever wait for a click that will not come.
#include <gtest/gtest.h>
#include <ole2.h>

#include "foundation/messages.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  OleInitialize(nullptr);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  int result = RUN_ALL_TESTS();
  OleUninitialize();
  return result;
}
