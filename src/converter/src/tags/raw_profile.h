// The "Raw profile type NAME" text of PNG files: a profile's bytes written out in hexadecimal, as
// other tools store EXIF, XMP, IPTC and ICC profiles in PNG text chunks:
// "\nNAME\n" + the byte count (right-aligned in 8 places) + "\n" + hex digits, 72 to a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

inline constexpr std::string_view kRawProfileKeyword = "Raw profile type ";

// The bytes of the text; false when it is not of that form, its digits are not whole bytes or
// their count is not the one the text gives.
bool ParseRawProfile(std::string_view text, std::vector<std::uint8_t>& bytes);

std::string FormatRawProfile(std::string_view name, const std::vector<std::uint8_t>& bytes);

}  // namespace varnel
