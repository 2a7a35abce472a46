/*
 * Accepts no resize text and leaves every picture as it is, succeeding only for inactive specs.
 */
#include "converter/resize.h"

#include "converter/picture.h"

namespace varnel {

bool ParseResizeSpec(const std::string& text, ResizeSpec& spec) {
    (void)text;
    (void)spec;
    return false;
}

bool ResizePicture(Picture& picture, const ResizeSpec& spec) {
    (void)picture;
    return !spec.active();
}

}  // namespace varnel
