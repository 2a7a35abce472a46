/*
 * Trims UTF-8 text and reads integers from it, accepting full-width characters beside ASCII.
 * TextToInt steps through the text with FoldedAt, which gives each character in ASCII form and the
 * number of bytes to advance, 1 or 3. Unreadable input is no error: it ends the number.
 */
#include "core/text_rules.h"

#include <climits>

namespace core {

namespace {

constexpr std::string_view kFullWidthSpace = "\u3000";

// Full-width forms U+FF01..U+FF5E are EF BC 81..EF BD 9E in UTF-8 and fold to
// ASCII 0x21..0x7E. Gives the folded character and the bytes it took, or 0.
char FoldedAt(std::string_view text, size_t i, size_t* length) {
    *length = 1;
    // Does no bounds check: the caller ensures i is inside the text, and the size test below must
    // come before byte(1) and byte(2).
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (byte(0) < 0x80) return text[i];
    if (i + 3 > text.size() || byte(0) != 0xEF) return 0;
    unsigned code = 0;
    if (byte(1) == 0xBC && byte(2) >= 0x81 && byte(2) <= 0xBF) {
        code = 0xFF00 + (byte(2) - 0x80);
    } else if (byte(1) == 0xBD && byte(2) >= 0x80 && byte(2) <= 0x9E) {
        code = 0xFF40 + (byte(2) - 0x80);
    } else {
        return 0;
    }
    *length = 3;
    // Full-width 5 is EF BC 95: the code is 0xFF00 + 0x15, and 0x15 + 0x20 = 0x35, the ASCII "5".
    return static_cast<char>(code - 0xFF00 + 0x20);
}

}  // namespace

std::string Trim(std::string_view text) {
    // Loops because both kinds of space may alternate.
    for (;;) {
        if (text.starts_with(' ')) {
            text.remove_prefix(1);
        } else if (text.starts_with(kFullWidthSpace)) {
            text.remove_prefix(kFullWidthSpace.size());
        } else {
            break;
        }
    }
    for (;;) {
        if (text.ends_with(' ')) {
            text.remove_suffix(1);
        } else if (text.ends_with(kFullWidthSpace)) {
            text.remove_suffix(kFullWidthSpace.size());
        } else {
            break;
        }
    }
    return std::string(text);
}

int TextToInt(std::string_view text) {
    size_t i = 0;
    size_t length = 0;
    bool negative = false;
    if (i < text.size()) {
        const char c = FoldedAt(text, i, &length);
        if (c == '+' || c == '-') {
            negative = c == '-';
            i += length;
        }
    }
    long long value = 0;
    while (i < text.size()) {
        const char c = FoldedAt(text, i, &length);
        if (c < '0' || c > '9') break;
        // Growth stops once value exceeds INT_MAX, so it stays below 2147483648 x 10 and long long
        // cannot overflow; further digits are only skipped.
        if (value <= INT_MAX) value = value * 10 + (c - '0');
        i += length;
    }
    if (negative) value = -value;
    // Clamping after the sign is applied lets "-2147483648" through unchanged.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace core
