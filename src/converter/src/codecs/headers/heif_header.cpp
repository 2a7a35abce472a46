// HEIF's and AVIF's header step: the bounded walk of the items' claims (heif_extents.h) first, then
// libheif's context read from the file without decoding anything, whose primary picture gives the
// size as shown (turned, mirrored and cropped), alpha and depth. A grid that repeats its tiles too
// often for libheif to be handed it is sized by the walk of its description (heif_tile_grid.h).
// Where libheif or that walk refuses the file (beyond its limits among others), the largest size
// the items claim is the header's.
#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "codecs/headers/header_steps.h"
#include "codecs/heif_support.h"
#include "codecs/readers/heif_extents.h"
#include "codecs/readers/heif_tile_grid.h"
#include "codecs/readers/whole_file.h"

namespace varnel {
namespace {

// The longest side libheif is asked to take, as the reader asks.
constexpr int kMaxHeifSide = 32768;

// What the reader holds at its peak, per pixel: the decoder's pictures, libheif's conversion to
// red, green and blue at the decoded depth (16-bit words above 8 bits) and the reader's 8-bit copy.
// Measured on photographs of 50 megapixels converted to JPEG and PNG: HEVC (grids of tiles) 4:2:0
// and 4:4:4 peaked at 11.5 and 12.5 bytes a pixel at 8 bits, 19.4 and 21.4 at 10 bits, 4:2:0 with
// alpha at 13.1 and 24.8; AV1 (dav1d) 4:4:4 at 10 bits at 25.9, and at 12.5 megapixels at 8.2 (8
// bits) and 26.7 (10 bits; 26.5 with alpha).
int DecodeBytesPerPixel(int bits, bool alpha, bool av1) {
    const bool deep = bits > 8;
    return (deep ? (av1 ? 27 : 21) : 12) + (alpha ? (deep ? 6 : 3) : 0);
}

std::optional<PictureHeader> PrimaryHeader(const std::vector<std::uint8_t>& bytes) {
    EnsureHeifInit();
    const HeifPtr<heif_context> context(heif_context_alloc());
    if (context == nullptr) return std::nullopt;
    heif_context_set_maximum_image_size_limit(context.get(), kMaxHeifSide);
    heif_image_handle* primary = nullptr;
    if (!HeifOk(heif_context_read_from_memory_without_copy(context.get(), bytes.data(),
                                                           bytes.size(), nullptr)) ||
        !HeifOk(heif_context_get_primary_image_handle(context.get(), &primary))) {
        return std::nullopt;
    }
    const HeifPtr<heif_image_handle> handle(primary);
    const int width = heif_image_handle_get_width(primary);
    const int height = heif_image_handle_get_height(primary);
    if (width < 1 || height < 1) return std::nullopt;
    PictureHeader header;
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    const int bits = heif_image_handle_get_luma_bits_per_pixel(primary);
    header.bitsPerSample = bits > 0 ? bits : 8;
    const heif_brand brand =
        heif_main_brand(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 64)));
    header.decodeBytesPerPixel = DecodeBytesPerPixel(header.bitsPerSample, header.alpha,
                                                     brand == heif_avif || brand == heif_avis);
    return header;
}

}  // namespace

std::optional<PictureHeader> ReadHeifHeader(std::FILE* file, long long size) {
    if (size <= 0 || static_cast<unsigned long long>(size) > kMaxWholeSourceBytes ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return std::nullopt;
    const std::optional<HeifExtents> items = HeifItemExtents(bytes.data(), bytes.size());
    if (!items || items->largest.width == 0 || items->largest.height == 0) return std::nullopt;
    if (!items->sharedTiles) {
        if (std::optional<PictureHeader> header = PrimaryHeader(bytes)) return header;
    } else if (const std::optional<PictureSize> grid =
                   HeifTileGridSize(bytes.data(), bytes.size())) {
        PictureHeader header;
        header.width = grid->width;
        header.height = grid->height;
        return header;
    }
    PictureHeader claimed;
    claimed.width = items->largest.width;
    claimed.height = items->largest.height;
    return claimed;
}

}  // namespace varnel
