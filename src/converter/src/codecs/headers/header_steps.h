// The header step of each reader format: what a picture's header tells (size, sample depth,
// alpha, orientation), read through the format's codec where it offers a header read, and by our
// own code for BMP, PCX and Photo CD. Each step does work bounded by the file's size, decodes no
// pixel and takes no pixel memory. A step reads file from its start; size is the file's size in
// bytes (the caller knows it: a file held in memory has no descriptor to ask).
// The sizes are the header's claims: a picture above kMaxPixels is reported as it claims, so that
// a caller can name why it is refused.
#pragma once

#include <cstdio>
#include <optional>

#include "converter/picture_size.h"

namespace varnel {

std::optional<PictureHeader> ReadJpegHeader(std::FILE* file, long long size);
std::optional<PictureHeader> ReadPngHeader(std::FILE* file, long long size);
std::optional<PictureHeader> ReadTiffHeader(std::FILE* file, long long size);
std::optional<PictureHeader> ReadGifHeader(std::FILE* file, long long size);
std::optional<PictureHeader> ReadWebpHeader(std::FILE* file, long long size);
std::optional<PictureHeader> ReadHeifHeader(std::FILE* file, long long size);
std::optional<PictureHeader> ReadBmpHeader(std::FILE* file, long long size);
std::optional<PictureHeader> ReadPcxHeader(std::FILE* file, long long size);
std::optional<PictureHeader> ReadPhotoCdHeader(std::FILE* file, long long size);

// The first bytes ReadPictureHeader looks at to tell the formats apart.
inline constexpr std::size_t kRecogniseBytes = 64;

// The header step of the reader whose signature the first bytes of a file (head, got of them)
// show (reader_table.h); null for none. A Photo CD image pack shows no signature in its first
// bytes: ReadAnyHeader tries it last.
using HeaderStep = std::optional<PictureHeader> (*)(std::FILE* file, long long size);
HeaderStep HeaderStepFor(const unsigned char* head, std::size_t got);

// The header of the picture in file (size bytes), whatever its format; nothing when no reader
// format's header step reads it.
std::optional<PictureHeader> ReadAnyHeader(std::FILE* file, long long size);

}  // namespace varnel
