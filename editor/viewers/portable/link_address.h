// Which addresses stored in a book a click may hand to the shell.
#pragma once

#include <string>

namespace bookview {

// True only for http, https and mailto addresses: a book from elsewhere must
// not be able to start a local program or open a local file by a click.
bool IsOpenableAddress(const std::u16string& address);

}  // namespace bookview
