/*
 * Writes a file's result as one line of JSON. JsonLine adds the fields in a fixed order through
 * Field, with the texts passed through JsonString first, which asks Utf8Length at each position
 * whether a valid character starts there. Valid characters are copied whole and stray bytes are
 * escaped one by one, so a broken name cannot make the line invalid UTF-8.
 */
#include "converter/cli/json_line.h"

#include <cstdio>

namespace varnel {
namespace {

// The length of the UTF-8 character that starts at text[i], or 0 when none does (a stray
// continuation byte, an overlong or surrogate form, a cut sequence).
std::size_t Utf8Length(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned least = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for length 2, 0x0F for 3 and 0x07
    // for 4.
    unsigned value = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return length;
}

// A size above 1 means that a field already follows the opening brace, so out must start as "{".
// json is added as it is and must already be encoded.
void Field(std::string& out, const char* name, const std::string& json) {
    if (out.size() > 1) out += ", ";
    out += '"';
    out += name;
    out += "\": ";
    out += json;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    char escape[8];
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text, i);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\udc%02x", c);
            out += escape;
            ++i;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out + "\"";
}

std::string JsonLine(const JsonResult& result) {
    std::string out = "{";
    Field(out, "source", JsonString(result.source));
    Field(out, "output", JsonString(result.output));
    Field(out, "status", JsonString(result.status));
    Field(out, "reason", JsonString(result.reason));
    Field(out, "text", JsonString(result.text));
    Field(out, "retryable", result.retryable ? "true" : "false");
    if (result.bytesIn >= 0) Field(out, "bytesIn", std::to_string(result.bytesIn));
    if (result.bytesOut >= 0) Field(out, "bytesOut", std::to_string(result.bytesOut));
    if (result.ms >= 0) Field(out, "ms", std::to_string(result.ms));
    return out + "}\n";
}

}  // namespace varnel
