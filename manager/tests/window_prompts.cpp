// The tests see the book model's progress, notices and questions in the
// windows the program hands it at start, and those windows paint as it works.
#include "bookmodel/book_prompts.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/ui/progress_window.h"
#include "framework/system.h"

namespace {

[[maybe_unused]] const bool kWindowPrompts = (SetBookPrompts({OpenProgressWindow, ShowMessageBox, ShowMessageBox,
                                                              BrowseForFolder, FlushPaintMessagesEvery}),
                                               true);

}  // namespace
