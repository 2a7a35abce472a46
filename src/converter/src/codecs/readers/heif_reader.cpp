#include "codecs/readers/heif_reader.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "codecs/heif_support.h"
#include "codecs/readers/heif_extents.h"
#include "codecs/readers/heif_metadata.h"
#include "codecs/readers/heif_planes.h"
#include "codecs/readers/heif_range.h"
#include "codecs/readers/heif_signature.h"
#include "codecs/readers/heif_tile_grid.h"
#include "codecs/readers/whole_file.h"
#include "converter/converter.h"
#include "converter/freed_memory.h"
#include "tags/exif_orientation.h"

namespace varnel {
namespace {

bool Ok(const heif_error& error) {
    return HeifOk(error);
}

// The longest side of a HEIF picture taken, as libheif takes by default.
constexpr int kMaxHeifSide = 32768;

// How far a side of a coded picture may exceed the picture it shows: codecs code whole blocks
// (HEVC's largest: 64 x 64 samples), and the tiles of a grid may overhang it (phones use tiles of
// 512 x 512, also for pictures smaller than one tile).
constexpr int kCodecPadding = 1024;

// The largest side of the picture behind handle, as coded or as shown; within kMaxPixels once its
// size has been checked.
int LargestSide(const heif_image_handle* handle) {
    return std::max({heif_image_handle_get_width(handle), heif_image_handle_get_height(handle),
                     heif_image_handle_get_ispe_width(handle),
                     heif_image_handle_get_ispe_height(handle)});
}

// The samples of one channel of a decoded picture (channels of them per pixel, 16-bit words when
// deep), when the plane is there at the picture's size and depth.
std::optional<HeifPlane> PlaneOf(const heif_image* image, heif_channel channel, int channels,
                                 bool deep, int width, int height) {
    int stride = 0;
    const std::uint8_t* data = heif_image_get_plane_readonly(image, channel, &stride);
    const int bits = heif_image_get_bits_per_pixel_range(image, channel);
    if (data == nullptr || bits < 1 || bits > 16 || (bits > 8) != deep ||
        heif_image_get_width(image, channel) != width ||
        heif_image_get_height(image, channel) != height ||
        static_cast<long long>(stride) < 1LL * width * channels * (deep ? 2 : 1)) {
        return std::nullopt;
    }
    return HeifPlane{data, stride, bits, channels, 0, false};
}

}  // namespace

bool HeifReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    const UniqueFile file = OpenSource(path);
    std::uint8_t head[64] = {};
    if (!file) return false;
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (!IsHeifFileType(head, got)) return false;
    // A file that cannot be read whole is still this reader's, and Decode refuses it.
    ReadWholeFile(file.get(), kMaxWholeSourceBytes, bytes_);
    image_ = &image;
    return true;
}

bool HeifReader::Decode() {
    const bool ok = image_ != nullptr && !bytes_.empty() && DecodeBytes();
    if (!ok) {
        if (image_ != nullptr) image_->Release();
        metadata_ = {};
        hasAlpha_ = false;
    }
    bytes_.clear();
    bytes_.shrink_to_fit();
    image_ = nullptr;
    return ok;
}

bool HeifReader::DecodeBytes() {
    // The items' claims are read before libheif reads the file: its reading of the items takes
    // time that grows with the square of their number (5.8 s for 16,385).
    const std::optional<HeifExtents> items = HeifItemExtents(bytes_.data(), bytes_.size());
    if (!items) return false;
    // A grid whose tiles repeat coded data is decoded a distinct tile at a time, without libheif
    // reading the whole file.
    if (items->sharedTiles) {
        if (!DecodeHeifTileGrid(bytes_, *image_, metadata_)) return false;
        hasAlpha_ = false;
        return true;
    }
    EnsureHeifInit();
    const HeifPtr<heif_context> context(heif_context_alloc());
    if (context == nullptr) return false;
    // No side above libheif's own default limit: beyond it libheif's work for a picture is not
    // bounded by the picture's pixels (a grid 655,376 x 8 took it 1.6 GB). The whole picture is
    // held to kMaxPixels below.
    heif_context_set_maximum_image_size_limit(context.get(), kMaxHeifSide);
    heif_image_handle* primary = nullptr;
    if (!Ok(heif_context_read_from_memory_without_copy(context.get(), bytes_.data(), bytes_.size(),
                                                       nullptr)) ||
        !Ok(heif_context_get_primary_image_handle(context.get(), &primary))) {
        return false;
    }
    const HeifPtr<heif_image_handle> handle(primary);
    // Both the coded size and the size after cropping and turning must be within the limit
    // before any pixel is decoded.
    if (PixelBytes(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary),
                   32) == 0 ||
        PixelBytes(heif_image_handle_get_ispe_width(primary),
                   heif_image_handle_get_ispe_height(primary), 32) == 0) {
        return false;
    }
    // The pictures it is built from (a grid's tiles, the alpha plane), and a grid or overlay's own
    // canvas, are decoded at the sizes they claim: none may exceed the pixel limit, nor any side
    // the largest side of the checked size by more than kCodecPadding.
    const long long side = LargestSide(primary) + kCodecPadding;
    if (items->widest > side || items->tallest > side ||
        PixelBytes(items->largest.width, items->largest.height, 32) == 0) {
        return false;
    }
    const bool alpha = heif_image_handle_has_alpha_channel(primary) != 0;
    // libheif holds the pixels it decodes for a grid's tiles, those of its alpha plane's grid
    // among them, to the square of the limit: with alpha, twice the picture (a 50-megapixel HEIC
    // of 8660 x 5773 with alpha, tiled as heif-enc tiles it, was refused).
    const long long limit = alpha ? side * 3 / 2 : side;
    heif_context_set_maximum_image_size_limit(
        context.get(), static_cast<int>(std::min<long long>(limit, kMaxHeifSide)));
    const HeifPtr<heif_image_handle> alphaItem = FindHeifAlphaItem(primary);
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(primary) > 8;
    // Deeper samples come in planes of 16-bit words: libheif interleaves them only by way of
    // such planes, holding both at its peak (926 against 860 MiB for a 50-megapixel 10-bit
    // picture).
    const heif_chroma chroma = deep    ? heif_chroma_444
                               : alpha ? heif_chroma_interleaved_RGBA
                                       : heif_chroma_interleaved_RGB;
    const heif_brand brand =
        heif_main_brand(bytes_.data(), static_cast<int>(std::min<std::size_t>(bytes_.size(), 64)));
    const bool av1 = brand == heif_avif || brand == heif_avis;
    // dav1d's threads end with each decode, and their heaps' freed frames would stay beside the
    // picture: their large blocks go back to the kernel as they are freed.
    std::optional<MapLargeBlocks> mapped;
    if (av1) mapped.emplace();
    // libheif copies limited-range samples of monochrome pictures and alpha planes unchanged: the
    // alpha item decoded on its own tells its range where its properties do not, before the
    // picture is decoded so that the two decodes are not held at once (a 50-megapixel HEIC with
    // alpha peaked at 709 MiB that way, 626 this way).
    bool alphaLimited = false;
    if (alpha && alphaItem != nullptr && !HeifSaysFullRange(alphaItem.get())) {
        const HeifPtr<heif_image> alone = DecodeHeifAlphaItem(alphaItem.get());
        alphaLimited = alone != nullptr && HeifLimitedRange(alone.get());
    }
    heif_image* decoded = nullptr;
    if (!Ok(heif_decode_image(primary, &decoded, heif_colorspace_RGB, chroma, nullptr))) {
        return false;
    }
    const HeifPtr<heif_image> picture(decoded);
    const heif_channel first = deep ? heif_channel_R : heif_channel_interleaved;
    const int width = heif_image_get_width(decoded, first);
    const int height = heif_image_get_height(decoded, first);
    if (PixelBytes(width, height, 32) == 0) return false;
    HeifColour colour;
    HeifPlane attachedAlpha;
    if (deep) {
        const std::optional<HeifPlane> red =
            PlaneOf(decoded, heif_channel_R, 1, deep, width, height);
        const std::optional<HeifPlane> green =
            PlaneOf(decoded, heif_channel_G, 1, deep, width, height);
        const std::optional<HeifPlane> blue =
            PlaneOf(decoded, heif_channel_B, 1, deep, width, height);
        const std::optional<HeifPlane> alphaSamples =
            alpha ? PlaneOf(decoded, heif_channel_Alpha, 1, deep, width, height) : std::nullopt;
        if (!red || !green || !blue || green->bits != red->bits || blue->bits != red->bits ||
            (alpha && !alphaSamples)) {
            return false;
        }
        colour = HeifColour{*red, *green, *blue, false};
        if (alphaSamples) attachedAlpha = *alphaSamples;
    } else {
        const std::optional<HeifPlane> plane =
            PlaneOf(decoded, heif_channel_interleaved, alpha ? 4 : 3, deep, width, height);
        if (!plane) return false;
        colour = HeifColour::Interleaved(*plane);
        attachedAlpha = *plane;
        attachedAlpha.channel = 3;
    }
    attachedAlpha.limited = alphaLimited;
    colour.limited = HeifPlaneIsGrey(colour, width, height) && HeifLimitedMonochrome(primary);
    // An alpha item that libheif leaves out, having no size of its own, is kept when it covers the
    // picture as stored, which is then shown unturned and uncropped.
    HeifPtr<heif_image> looseAlpha;
    HeifPlane loosePlane;
    if (!alpha && alphaItem != nullptr &&
        heif_image_handle_get_width(primary) == heif_image_handle_get_ispe_width(primary) &&
        heif_image_handle_get_height(primary) == heif_image_handle_get_ispe_height(primary)) {
        looseAlpha = DecodeHeifAlphaItem(alphaItem.get());
        int looseStride = 0;
        const std::uint8_t* looseData =
            looseAlpha == nullptr
                ? nullptr
                : heif_image_get_plane_readonly(looseAlpha.get(), heif_channel_Y, &looseStride);
        const int looseBits = looseData == nullptr ? 0
                                                   : heif_image_get_bits_per_pixel_range(
                                                         looseAlpha.get(), heif_channel_Y);
        if (looseData != nullptr && looseBits >= 1 && looseBits <= 16 &&
            heif_image_get_width(looseAlpha.get(), heif_channel_Y) == width &&
            heif_image_get_height(looseAlpha.get(), heif_channel_Y) == height &&
            static_cast<long long>(looseStride) >= 1LL * width * (looseBits > 8 ? 2 : 1)) {
            loosePlane = HeifPlane{looseData, looseStride, looseBits,
                                   1,         0,           HeifLimitedRange(looseAlpha.get())};
        } else {
            looseAlpha.reset();
        }
    }
    mapped.reset();
    // The decoders' other freed blocks would otherwise stay in their threads' heaps while the
    // picture is copied and written (a third more memory at the peak).
    ReturnFreedMemory();
    const HeifPlane* alphaPlane = alpha ? &attachedAlpha : looseAlpha ? &loosePlane : nullptr;
    if (!image_->Allocate(width, height, alphaPlane != nullptr ? 32 : 24, 0)) return false;
    CopyHeifPlanes(colour, alphaPlane, *image_);
    hasAlpha_ = alphaPlane != nullptr;
    metadata_ = HeifMetadata(primary);
    if (!metadata_.cicp.specified()) metadata_.cicp = HeifImageColourCodes(decoded);
    // libheif has turned the picture already: a kept Orientation must say upright.
    ResetExifOrientation(metadata_.exif, FindExifOrientation(metadata_.exif));
    return true;
}

void HeifReader::Close() {
    bytes_.clear();
    bytes_.shrink_to_fit();
    image_ = nullptr;
}

}  // namespace varnel
