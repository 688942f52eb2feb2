// What the framework asks of the system beyond one window: the language its
// dialogs pick their template by, and paints that must not wait.
#pragma once

#include <windows.h>

// True when the system default language is Japanese (1041).
bool IsJapaneseSystem();

// Sends every WM_PAINT waiting in this thread's queue to its window, and
// nothing else: keeps windows painted while the user-interface thread works.
void FlushPaintMessages();
// The same at most every `ms` on this thread, for loops of many small steps:
// under Wine each flush is a trip to its server, which after every file of a
// folder of thousands costs seconds.
void FlushPaintMessagesEvery(DWORD ms = 30);
