// The platform-free code keeps text in std::u16string; on Windows wchar_t is
// a UTF-16 unit too, so the two convert unit for unit.
#pragma once

#include <string>

inline std::u16string ToU16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }
inline std::wstring ToWide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
