// Starting the editor on a book of the store: the manager hides while the
// editor runs and takes the editor's window place back when it ends.
#pragma once

#include <windows.h>

class CShelfStore;

// The manager's main frame as the editor launch needs it.
class EditorFrame {
 public:
  virtual ~EditorFrame() = default;
  virtual HWND ViewHandle() = 0;  // passed as "mngchwnd="
  virtual RECT WindowRect() = 0;
  virtual void Hide() = 0;
  virtual void Show() = 0;
  virtual void MoveTo(const RECT& rect) = 0;
};

// Starts the editor on the store's selected book (to edit it, or to view it)
// and waits; its exit code. `frame` (may be null) hides meanwhile. A book
// the manager cannot read is not opened: the user is told why.
int RunEditorForBook(CShelfStore& store, EditorFrame* frame, bool edit);
