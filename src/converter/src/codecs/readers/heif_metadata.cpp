#include "codecs/readers/heif_metadata.h"

#include <cstring>
#include <string>

namespace varnel {
namespace {

std::vector<std::uint8_t> Block(const heif_image_handle* handle, heif_item_id id) {
    std::vector<std::uint8_t> bytes(heif_image_handle_get_metadata_size(handle, id));
    if (bytes.empty() ||
        heif_image_handle_get_metadata(handle, id, bytes.data()).code != heif_error_Ok) {
        return {};
    }
    return bytes;
}

bool StartsAsTiff(const std::uint8_t* p, std::size_t size) {
    return size >= 8 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0);
}

// An EXIF item: a big-endian offset, then that many bytes (usually "Exif\0\0"), then the TIFF
// header.
std::vector<std::uint8_t> ExifFromItem(const std::vector<std::uint8_t>& item) {
    if (item.size() < 4) return {};
    const std::uint32_t offset = (std::uint32_t{item[0]} << 24) | (std::uint32_t{item[1]} << 16) |
                                 (std::uint32_t{item[2]} << 8) | item[3];
    if (offset > item.size() - 4) return {};
    const std::size_t start = 4 + static_cast<std::size_t>(offset);
    if (!StartsAsTiff(item.data() + start, item.size() - start)) return {};
    return {item.begin() + static_cast<std::ptrdiff_t>(start), item.end()};
}

std::vector<std::uint8_t> FirstBlock(const heif_image_handle* handle, const char* type,
                                     const char* contentType) {
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    if (count <= 0) return {};
    std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
    const int listed =
        heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    for (int i = 0; i < listed; ++i) {
        const char* content = heif_image_handle_get_metadata_content_type(handle, ids[i]);
        if (contentType == nullptr || (content != nullptr && std::string(content) == contentType)) {
            return Block(handle, ids[i]);
        }
    }
    return {};
}

std::vector<std::uint8_t> Profile(const heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
    std::vector<std::uint8_t> icc(heif_image_handle_get_raw_color_profile_size(handle));
    if (icc.empty() ||
        heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) {
        return {};
    }
    return icc;
}

ColourCodes CodesOf(heif_color_profile_nclx* nclx) {
    ColourCodes codes;
    if (nclx == nullptr) return codes;
    codes.primaries = static_cast<std::uint16_t>(nclx->color_primaries);
    codes.transfer = static_cast<std::uint16_t>(nclx->transfer_characteristics);
    codes.matrix = static_cast<std::uint16_t>(nclx->matrix_coefficients);
    codes.fullRange = nclx->full_range_flag != 0;
    heif_nclx_color_profile_free(nclx);
    return codes;
}

}  // namespace

// libheif hands out an nclx profile also with some of its errors (values it does not know), so
// the profile is freed whatever the call returned and read only when it succeeded.
ColourCodes HeifImageColourCodes(const heif_image* image) {
    heif_color_profile_nclx* nclx = nullptr;
    // libheif may hand out the profile together with an error (colour values it does not know):
    // it is freed whatever the call returns.
    if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok) {
        heif_nclx_color_profile_free(nclx);
        return {};
    }
    return CodesOf(nclx);
}

PictureMetadata HeifMetadata(const heif_image_handle* handle) {
    PictureMetadata metadata;
    metadata.icc = Profile(handle);
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok) {
        metadata.cicp = CodesOf(nclx);
    } else {
        heif_nclx_color_profile_free(nclx);  // handed out with the error, as above
    }
    metadata.exif = ExifFromItem(FirstBlock(handle, "Exif", nullptr));
    metadata.xmp = FirstBlock(handle, "mime", "application/rdf+xml");
    return metadata;
}

std::vector<std::uint8_t> HeifExifFromItem(const std::vector<std::uint8_t>& item) {
    return ExifFromItem(item);
}

}  // namespace varnel
