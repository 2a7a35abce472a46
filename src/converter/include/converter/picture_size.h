// The size a picture file's header claims, read from a few of its bytes without decoding anything,
// so that a scheduler can tell what a picture will take before it takes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The width and height in the header of a JPEG, PNG, BMP, GIF, TIFF (classic or big), PCX, WebP,
// HEIF or AVIF file, told apart by their first bytes; nothing for other files, files that cannot be
// read and headers that end early. The numbers are the header's: nothing checks that the file holds
// such a picture.
std::optional<PictureSize> ReadPictureSize(const std::string& path);

// The working memory a job on the picture at path is estimated to take: its pixels at 4 bytes each,
// times copies (the pictures and buffers of that size the job's steps hold at once). 0 when the
// header gives no size, or claims more than kMaxPixels (the readers refuse such a picture before
// taking any pixel memory).
std::uint64_t PictureWorkingBytes(const std::string& path, unsigned copies);

}  // namespace varnel
