// The replies of the update service and the names of the installation
// packages: the rules of the online update that need no system.
#pragma once

#include <cstdint>
#include <string>

// A version as the service and the program file carry it.
struct ProgramVersion {
  uint16_t major = 0, minor = 0, build = 0, revision = 0;
};

// The version reply: exactly 8 characters, four fields of two hexadecimal
// digits (major, minor, build, revision). False for anything else.
bool ParseVersionReply(const std::string& reply, ProgramVersion& out);

// True when `offered` is newer: the first field that differs, in the order
// major, minor, build, revision, is larger.
bool IsNewerVersion(const ProgramVersion& offered, const ProgramVersion& installed);

// The package is held whole in memory before it is written, so a length the
// 32-bit program could not hold is refused.
constexpr uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;

// The length reply: a decimal byte count, blanks and line ends around it
// allowed. False for anything else, for 0 and above kMaxPackageBytes.
bool ParseLengthReply(const std::string& reply, uint64_t& out);

// The package file the manager of `edition` downloads into its folder:
// ".cab" in portable mode, ".msi" otherwise, "_E" before the extension on
// systems that are not Japanese for editions 1, 3 and 4 (codes outside the
// table count as 4).
std::u16string UpdatePackageName(int edition, bool japanese, bool portable);
