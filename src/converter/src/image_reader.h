// ImageReader: the steps every reader follows. A reader is used for one file and then discarded.
#pragma once

#include <string>

#include "converter/raster_image.h"

namespace varnel {

class ImageReader {
  public:
    virtual ~ImageReader() = default;

    // Opens the file and decides by its content whether it is this reader's format, reading what
    // Decode needs. Returns true when recognised; a file that cannot be opened is not recognised.
    // The image is only remembered here and filled by Decode.
    virtual bool Recognise(const std::string& path, RasterImage& image) = 0;
    // Allocates the image at the recognised size and depth and fills it. Returns true on success.
    virtual bool Decode() = 0;
    // After a successful Decode: why the picture is incomplete (the file ends early, its data is
    // corrupt), the missing part filled in; empty for a whole picture.
    virtual std::string damage() const { return {}; }
    // Releases the file, library state and temporaries. Safe at any time and more than once.
    virtual void Close() = 0;
};

}  // namespace varnel
