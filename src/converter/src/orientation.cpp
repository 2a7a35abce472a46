/*
 * Reports success and leaves the picture as it was.
 */
#include "orientation.h"

namespace varnel {

bool ApplyOrientation(Picture& picture) {
    (void)picture;
    return true;
}

}  // namespace varnel
