// Random identifiers from the system's cryptographic random source, so that
// no two processes ever start with the same identifier.
#pragma once

#include <string>

#include "foundation/portable/random_text.h"

void MakeRandomId(char* buffer);  // 20 characters and a zero byte
void MakeRandomText(char* buffer, int length, int mode);
std::wstring MakeRandomIdW();
