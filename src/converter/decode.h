// The decoding core: any supported picture file into a RasterImage.
#pragma once

#include <memory>
#include <string>

#include "converter/converter.h"
#include "converter/image_reader.h"
#include "converter/raster_image.h"

namespace varnel {

// Tries the readers in their fixed order (JPEG, BMP, TIFF, PNG, PCX, Photo CD). Returns ConvertOk
// with the picture in image; ConvertNoSource when nothing exists at path; ConvertUnreadable when
// no reader recognises the file or the reader that recognised it fails (a recognised file is never
// offered to a later reader).
ConvertResult DecodeImageFile(const std::string& path, RasterImage& image);

// The readers in the order DecodeImageFile tries them; index 0..ReaderCount()-1.
int ReaderCount();
std::unique_ptr<ImageReader> MakeReader(int index);
const char* ReaderName(int index);

}  // namespace varnel
