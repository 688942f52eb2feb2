/*
 * Decides the parts of an online update that are pure text and number work. A version reply is
 * parsed into four fields that can be compared with the installed ones, a length reply is checked
 * against the package limit, and the edition and two flags select the file name. The parsers write
 * their output only on success, so a refused reply leaves the caller's value as it was.
 */
#include "manager/storage/portable/update_rules.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool ParseVersionReply(const std::string& reply, ProgramVersion& out) {
  if (reply.size() != 8) return false;
  uint16_t fields[4];
  for (int i = 0; i < 4; ++i) {
    const int high = HexDigit(reply[size_t(i) * 2]);
    const int low = HexDigit(reply[size_t(i) * 2 + 1]);
    if (high < 0 || low < 0) return false;
    // Two digits make one field: "01020A10" reads as 1, 2, 10, 16.
    fields[i] = uint16_t(high * 16 + low);
  }
  out = {fields[0], fields[1], fields[2], fields[3]};
  return true;
}

bool IsNewerVersion(const ProgramVersion& offered, const ProgramVersion& installed) {
  const uint16_t a[4] = {offered.major, offered.minor, offered.build, offered.revision};
  const uint16_t b[4] = {installed.major, installed.minor, installed.build, installed.revision};
  for (int i = 0; i < 4; ++i) {
    if (a[i] != b[i]) return a[i] > b[i];
  }
  return false;
}

bool ParseLengthReply(const std::string& reply, uint64_t& out) {
  size_t begin = 0;
  size_t end = reply.size();
  while (begin < end && IsBlank(reply[begin])) ++begin;
  while (end > begin && IsBlank(reply[end - 1])) --end;
  if (begin == end) return false;
  uint64_t value = 0;
  for (size_t i = begin; i < end; ++i) {
    const char c = reply[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
    // Tested after every digit, so value is at most 536870912 before the next multiplication and
    // the 64-bit product stays far from overflow, however long the reply is.
    if (value > kMaxPackageBytes) return false;  // also keeps the product from wrapping
  }
  if (value == 0) return false;
  out = value;
  return true;
}

std::u16string UpdatePackageName(int edition, bool japanese, bool portable) {
  std::u16string base;
  bool english = false;  // editions with an English package
  switch (edition) {
    case 1: base = u"Q7LumenSetup", english = true; break;
    case 2: base = u"Q7RampartSetup"; break;
    case 3: base = u"Q7StewardSetup", english = true; break;
    case 7: base = u"Q7OZKSetup"; break;
    case 9: base = u"Q7VurozezIDSetup"; break;
    default: base = u"Q7TomepileSetup", english = true; break;
  }
  // Edition 3 in portable mode on a system that is not Japanese gives "Q7StewardSetup_E.cab";
  // edition 2 gives "Q7RampartSetup.cab" on either system.
  if (english && !japanese) base += u"_E";
  return base + (portable ? u".cab" : u".msi");
}
