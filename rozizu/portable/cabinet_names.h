// Names of the files in an update cabinet, before they become paths.
#pragma once

#include <string>

// True when the name stays inside the folder it is extracted into: relative,
// folders separated by backslashes or slashes, each part a safe file name
// (foundation/portable/file_names.h). Extraction stops at the first other
// name.
bool IsSafeCabinetEntryName(const std::u16string& name);
