// The Orientation tag (0x0112) of an EXIF block's first directory (IFD0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel {

struct ExifOrientation {
    int value = 1;           // 1..8; 1 also when the block has no usable tag
    std::size_t offset = 0;  // where the tag's value lies in the block (0: no tag)
    bool bigEndian = false;  // the block's byte order
};

// Reads the tag from a TIFF-structured block ("II*\0" or "MM\0*"). Every offset and count is
// checked against the block; a block that does not hold the tag whole gives value 1, no offset.
ExifOrientation FindExifOrientation(const std::vector<std::uint8_t>& exif);

// Sets the tag found by FindExifOrientation to 1 in place.
void ResetExifOrientation(std::vector<std::uint8_t>& exif, const ExifOrientation& found);

// Makes the block say value (1..8): in place when it holds the tag, as a block of that tag alone
// when there is none, else with the tag added (Exiv2). A value of 1 adds no tag and no block, as
// a missing tag means 1. False when a tag could not be added.
bool SetExifOrientation(std::vector<std::uint8_t>& exif, int value);

}  // namespace varnel
