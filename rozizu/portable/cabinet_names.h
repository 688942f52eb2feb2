// Names of the files in an update cabinet, before they become paths.
#pragma once

#include <string>

// True when the name stays inside the folder it is extracted into: relative,
// folders separated by backslashes or slashes, no drive or stream colon, no
// empty, "." or ".." part, no device name and no character Windows refuses
// in a file name. Extraction stops at the first other name.
bool IsSafeCabinetEntryName(const std::u16string& name);
