// DecodeHint: what a caller of the decoding core will do with a picture, so that a reader may do
// less work for it.
#pragma once

#include <functional>

namespace varnel {

struct DecodeHint {
    // Called by a reader that can decode at a reduced scale, once it knows the picture's full
    // width and height (as stored, before any turning), to learn the least width and height the
    // caller needs; the reader then may decode at any scale that still covers both. The JPEG
    // reader does, at libjpeg's 1/2, 1/4 and 1/8. Empty: decode in full.
    std::function<void(int fullWidth, int fullHeight, int& leastWidth, int& leastHeight)> least;
};

}  // namespace varnel
