// The decoding core: any supported picture file into a RasterImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/converter.h"
#include "converter/decode_hint.h"
#include "converter/picture.h"
#include "converter/raster_image.h"

namespace varnel {

// Tries the readers in their fixed order (JPEG, BMP, TIFF, PNG, PCX, Photo CD). Returns ConvertOk
// with the picture in image; ConvertNoSource when nothing exists at path; ConvertUnreadable when
// no reader recognises the file or the reader that recognised it fails (a recognised file is never
// offered to a later reader), and at once, without opening it, for what is neither a regular file
// nor a folder (a FIFO, a device).
ConvertResult DecodeImageFile(const std::string& path, RasterImage& image);

// varnel-convert's wider set of readers, tried by content in a fixed order: the six formats above
// first (BMP at every depth, JPEG in CMYK and YCCK too), then GIF, WebP, HEIF and AVIF. Fills
// picture with the pixels, the transparency, the tags the file holds and the damage found.
// Results as DecodeImageFile's. A reader may take hint to decode a smaller picture. The windows
// never use it.
ConvertResult DecodeWideFile(const std::string& path, Picture& picture,
                             const DecodeHint& hint = {});

// Why the picture of the last DecodeImageFile on this thread (and so of the last operation of
// converter.h) came from a damaged file: its reader filled in what it could not read ("premature
// end of JPEG file"). Empty when the last decode read a whole picture or failed.
std::string LastSourceDamage();

// How the last DecodeWideFile on this thread failed when a reader recognised the file but could
// not read its pixels ("recognised as tiff, but its pixels cannot be read"); empty otherwise.
std::string LastDecodeFailure();

// Decodes the bytes of a PCX file held in memory by the PCX reader's rules, without touching the
// file system. Returns ConvertOk with the picture in image, else ConvertUnreadable (image empty).
ConvertResult DecodePcxMemory(const std::uint8_t* data, std::size_t size, RasterImage& image);

}  // namespace varnel
