/*
 * Leaves the picture as it is, profile included, and returns true.
 */
#include "to_srgb.h"

namespace varnel {

bool ConvertToSrgb(Picture& picture) {
    (void)picture;
    return true;
}

}  // namespace varnel
