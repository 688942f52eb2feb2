// Extraction of an update cabinet through the system's cabinet interface (FDI).
#pragma once

#include <string>

// Extracts every file of the cabinet into `folder` (subfolders as the
// cabinet names them), with the cabinet's times and attributes (read-only,
// hidden, system, archive). False when the file is no cabinet, when a file
// cannot be written, or at the first name that would leave the folder
// (nothing more is extracted then).
bool ExtractCabinet(const std::wstring& cabinet, const std::wstring& folder);
