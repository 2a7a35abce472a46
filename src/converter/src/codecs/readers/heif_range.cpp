/*
 * Finds a picture's alpha item and learns whether samples are in limited range, from an nclx
 * profile or, where that does not settle it, from a decode. HeifSaysFullRange and HeifLimitedRange
 * are not opposites: without a readable profile both answer false. Handles, pictures and profiles
 * from libheif are given an owner soon after the call, so early returns free them.
 */
#include "codecs/readers/heif_range.h"

#include <cstring>
#include <memory>
#include <vector>

namespace varnel {
namespace {

// libheif hands out an nclx profile also with some of its errors (values it does not know): it
// is freed whatever the call returned.
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
using NclxPtr = std::unique_ptr<heif_color_profile_nclx, NclxFree>;

// The auxiliary types that mark an alpha plane: MIAF's, and HEVC's and AVC's of older files.
bool IsAlphaType(const char* type) {
    return type != nullptr &&
           (std::strcmp(type, "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha") == 0 ||
            std::strcmp(type, "urn:mpeg:hevc:2015:auxid:1") == 0 ||
            std::strcmp(type, "urn:mpeg:avc:2015:auxid:1") == 0);
}

bool IsAlpha(const heif_image_handle* item) {
    const char* type = nullptr;
    if (heif_image_handle_get_auxiliary_type(item, &type).code != heif_error_Ok) return false;
    // The type string is libheif's allocation, so it is compared before it is freed and only the
    // answer is kept.
    const bool alpha = IsAlphaType(type);
    heif_image_handle_free_auxiliary_types(item, &type);
    return alpha;
}

}  // namespace

HeifPtr<heif_image_handle> FindHeifAlphaItem(const heif_image_handle* primary) {
    // Filter 0 leaves no kind of auxiliary picture out, so depth maps can be listed too and an
    // item's type has to be looked at.
    const int count = heif_image_handle_get_number_of_auxiliary_images(primary, 0);
    if (count <= 0) return nullptr;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    const int listed =
        heif_image_handle_get_list_of_auxiliary_image_IDs(primary, 0, ids.data(), count);
    for (int i = 0; i < listed && i < count; ++i) {
        heif_image_handle* item = nullptr;
        if (heif_image_handle_get_auxiliary_image_handle(primary, ids[static_cast<std::size_t>(i)],
                                                         &item)
                .code != heif_error_Ok) {
            // An item that cannot be opened is passed over; a later one may still be the alpha.
            continue;
        }
        // Owning the handle within the loop body frees one that is not alpha before the next is
        // fetched.
        HeifPtr<heif_image_handle> owned(item);
        if (IsAlpha(item)) return owned;
    }
    return nullptr;
}

HeifPtr<heif_image> DecodeHeifAlphaItem(const heif_image_handle* alphaItem) {
    heif_image* decoded = nullptr;
    if (heif_decode_image(alphaItem, &decoded, heif_colorspace_monochrome, heif_chroma_monochrome,
                          nullptr)
            .code != heif_error_Ok) {
        return nullptr;
    }
    HeifPtr<heif_image> image(decoded);
    if (!heif_image_has_channel(decoded, heif_channel_Y)) return nullptr;
    return image;
}

bool HeifSaysFullRange(const heif_image_handle* item) {
    heif_color_profile_nclx* nclx = nullptr;
    const bool read = heif_image_handle_get_nclx_color_profile(item, &nclx).code == heif_error_Ok;
    const NclxPtr owned(nclx);
    // The result is worked out before owned is destroyed, so nclx can still be read here.
    return read && nclx != nullptr && nclx->full_range_flag != 0;
}

bool HeifLimitedMonochrome(const heif_image_handle* handle) {
    if (HeifSaysFullRange(handle)) return false;
    heif_image* decoded = nullptr;
    // Undefined colourspace and chroma ask libheif for the picture in its stored form; requesting
    // RGB would hide that it is monochrome.
    if (heif_decode_image(handle, &decoded, heif_colorspace_undefined, heif_chroma_undefined,
                          nullptr)
            .code != heif_error_Ok) {
        return false;
    }
    const HeifPtr<heif_image> image(decoded);
    return heif_image_get_colorspace(decoded) == heif_colorspace_monochrome &&
           HeifLimitedRange(decoded);
}

bool HeifLimitedRange(const heif_image* image) {
    heif_color_profile_nclx* nclx = nullptr;
    const bool read = heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok;
    const NclxPtr owned(nclx);
    return read && nclx != nullptr && nclx->full_range_flag == 0;
}

}  // namespace varnel
