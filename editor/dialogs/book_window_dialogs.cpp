/*
 * Fills the callback table by position, so the order must match the struct's.
 */
#include "editor/dialogs/book_window_dialogs.h"

#include "editor/dialogs/coord_dlg.h"
#include "editor/dialogs/print_wizard.h"
#include "editor/dialogs/rtf_dlg.h"

BookDialogCallbacks BookWindowDialogs() {
  return {RunRichTextEditor, ShowRichText, RunCoordinatesDialog, RunPrintWizard};
}
