// The dialogs the book window opens, as the shell hands them to it.
#pragma once

#include "editor/viewers/book_dialog_callbacks.h"

BookDialogCallbacks BookWindowDialogs();
