// ImageReader: the steps every reader follows. A reader is used for one file and then discarded.
#pragma once

#include <string>

#include "converter/decode_hint.h"
#include "converter/picture.h"
#include "converter/raster_image.h"

namespace varnel {

class ImageReader {
  public:
    virtual ~ImageReader() = default;

    // Before Recognise: what the caller will do with the picture (a reader may ignore it). hint
    // must outlive the reader's Decode.
    virtual void TakeHint(const DecodeHint& hint) { (void)hint; }
    // Opens the file and decides by its content whether it is this reader's format, reading what
    // Decode needs. Returns true when recognised; a file that cannot be opened is not recognised.
    // The image is only remembered here and filled by Decode.
    virtual bool Recognise(const std::string& path, RasterImage& image) = 0;
    // Allocates the image at the recognised size and depth and fills it. Returns true on success.
    virtual bool Decode() = 0;
    // After a successful Decode: why the picture is incomplete (the file ends early, its data is
    // corrupt), the missing part filled in; empty for a whole picture.
    virtual std::string damage() const { return {}; }
    // After a successful Decode: whether the 32-bit image's alpha is the source's transparency.
    virtual bool hasAlpha() const { return false; }
    // After a successful Decode: the turn (an EXIF Orientation value, 1..8) the decoded pixels
    // still need to stand upright, for a format whose codec applies the file's own orientation
    // field only in part; 0 when the picture's EXIF block tells.
    virtual int orientation() const { return 0; }
    // After a successful Decode: the tags the file holds (EXIF, XMP, ICC profile), moved out.
    virtual PictureMetadata TakeMetadata() { return {}; }
    // Releases the file, library state and temporaries. Safe at any time and more than once.
    virtual void Close() = 0;
};

}  // namespace varnel
