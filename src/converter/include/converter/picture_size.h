// The size a picture file's header claims, read by the readers' header steps without decoding
// anything, so that a scheduler can tell what a picture will take before it takes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What a picture's header tells, as its reader's header step reads it.
struct PictureHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitsPerSample = 8;  // of the stored samples (a palette index counts as its sample)
    bool alpha = false;     // the header announces transparency (an alpha channel or colour)
    int orientation = 1;    // the EXIF turn (1..8) the header gives; 1 when it gives none
    // What its reader holds at once while it decodes, per pixel of the picture, the decoded
    // picture's 4 bytes included: more where the codec decodes the whole picture at its own depth
    // before the reader copies it (HEIF and AVIF).
    int decodeBytesPerPixel = 4;
};

// The header of a JPEG, PNG, BMP, GIF, TIFF (classic or big), PCX, WebP, HEIF, AVIF or Photo CD
// file, read by its reader's header step (through the format's codec where it offers one); nothing
// for other files, files that cannot be read and headers the step cannot read. The work is bounded
// by the file's size and no pixel is decoded.
std::optional<PictureHeader> ReadPictureHeader(const std::string& path);

// The width and height of ReadPictureHeader. The numbers are the header's: nothing checks that the
// file holds such a picture, nor that it is within the pixel limit.
std::optional<PictureSize> ReadPictureSize(const std::string& path);

// The working memory a job on the picture at path is estimated to take: its pixels at 4 bytes each,
// times copies (the pictures and buffers of that size the job's steps hold at once). 0 when the
// header gives no size, or claims more than kMaxPixels (the readers refuse such a picture before
// taking any pixel memory).
std::uint64_t PictureWorkingBytes(const std::string& path, unsigned copies);

}  // namespace varnel
