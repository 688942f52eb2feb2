// The dialogs the book window opens, as the shell hands them to it.
#pragma once

#include "editor/viewers/book_dialogs.h"

BookDialogs BookWindowDialogs();
