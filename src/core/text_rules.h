// Text rules every window shares: trimming and text to integer. Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Removes ordinary spaces (U+0020) and full-width spaces (U+3000) at both ends;
// tabs, line breaks and every other character stay.
std::string Trim(std::string_view text);

// Reads a whole number the way every edit box of the program does: full-width
// digits and signs are first folded to their ordinary forms, then an optional
// "+" or "-" and the digits that follow it are read; reading stops at the first
// other character. No digits give 0; a value beyond int's range saturates.
int TextToInt(std::string_view text);

}  // namespace core
