/*
 * Converts between a byte vector and the hexadecimal text form of a raw profile. FormatRawProfile
 * writes the layout that ParseRawProfile reads back, except that an empty vector gives a text the
 * parser refuses. The parser skips the name without returning it, so callers that care which
 * profile they hold must look elsewhere.
 */
#include "tags/raw_profile.h"

namespace varnel {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

bool ParseRawProfile(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (text.empty() || text[0] != '\n') return false;
    const std::size_t nameEnd = text.find('\n', 1);
    if (nameEnd == std::string_view::npos) return false;
    std::size_t at = nameEnd + 1;
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t count = 0;
    const std::size_t digits = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Tested before each further digit, so count cannot overflow and the reserve below stays
        // within a small multiple of the text's length.
        if (count > (text.size() - digits) / 2) return false;  // more bytes than the text holds
        count = count * 10 + static_cast<std::size_t>(text[at] - '0');
    }
    if (at == digits || at >= text.size() || text[at] != '\n') return false;
    bytes.reserve(count);
    int high = -1;
    for (++at; at < text.size(); ++at) {
        if (IsSpace(text[at])) continue;
        const int digit = HexDigit(text[at]);
        // Any other character ends the digits; the count check below decides whether enough came
        // before it.
        if (digit < 0) break;
        if (high < 0) {
            high = digit;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
        high = -1;
    }
    if (high >= 0 || bytes.size() != count || count == 0) {
        bytes.clear();
        return false;
    }
    return true;
}

std::string FormatRawProfile(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string count = std::to_string(bytes.size());
    // 300 bytes give five spaces and "300"; longer counts are not cut.
    if (count.size() < 8) count.insert(0, 8 - count.size(), ' ');
    std::string text = "\n" + std::string(name) + "\n" + count + "\n";
    text.reserve(text.size() + bytes.size() * 2 + bytes.size() / 36 + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
        if (i % 36 == 35) text += '\n';
    }
    // Ends a partly filled line; after exactly 36 bytes the loop has already done so.
    if (bytes.size() % 36 != 0) text += '\n';
    return text;
}

}  // namespace varnel
