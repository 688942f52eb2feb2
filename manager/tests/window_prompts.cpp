// The tests see the book model's progress, notices and questions in the
// windows the program hands it at start.
#include "bookmodel/book_prompts.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/ui/progress_window.h"

namespace {

[[maybe_unused]] const bool kWindowPrompts =
    (SetBookPrompts({OpenProgressWindow, ShowMessageBox, ShowMessageBox, BrowseForFolder}), true);

}  // namespace
