#include "codecs/readers/heif_tile_grid.h"

#include <algorithm>
#include <cstring>

#include "codecs/heif_support.h"
#include "codecs/readers/heif_metadata.h"
#include "codecs/readers/heif_planes.h"
#include "codecs/readers/heif_range.h"
#include "codecs/readers/heif_tile_file.h"
#include "codecs/readers/heif_tile_grid_walk.h"
#include "converter/freed_memory.h"
#include "pixels/orientation.h"
#include "tags/exif_orientation.h"

namespace varnel {
namespace {

// The longest side libheif is asked to take, as the reader asks; and how far a tile may exceed
// the canvas's longest side (as the reader allows the pictures a grid is built from).
constexpr long long kMaxHeifSide = 32768;
constexpr long long kCodecPadding = 1024;

// Whether the grid's canvas and tiles are within the limits, and the tiles, all of one size,
// cover the canvas.
bool WithinLimits(const HeifTileGrid& grid) {
    if (grid.width > kMaxHeifSide || grid.height > kMaxHeifSide ||
        PixelBytes(grid.width, grid.height, 32) == 0 || grid.distinct.empty()) {
        return false;
    }
    const long long side = std::max(grid.width, grid.height) + kCodecPadding;
    const HeifGridTile& first = grid.distinct.front();
    for (const HeifGridTile& tile : grid.distinct) {
        if (tile.width != first.width || tile.height != first.height || tile.width > side ||
            tile.height > side || PixelBytes(tile.width, tile.height, 32) == 0) {
            return false;
        }
    }
    return std::uint64_t{first.width} * grid.columns >= grid.width &&
           std::uint64_t{first.height} * grid.rows >= grid.height;
}

// Decodes the one-picture file of a tile through the same call and chroma as the reader's,
// into a 24-bit tile of the size its ispe claims; codes gets the colour codes the decoded
// picture carries.
bool DecodeTile(const std::vector<std::uint8_t>& tileFile, const HeifGridTile& tile,
                RasterImage& out, ColourCodes& codes) {
    const HeifPtr<heif_context> context(heif_context_alloc());
    if (context == nullptr) return false;
    heif_context_set_maximum_image_size_limit(
        context.get(),
        static_cast<int>(std::min<long long>(std::max(tile.width, tile.height), kMaxHeifSide)));
    heif_image_handle* primary = nullptr;
    if (!HeifOk(heif_context_read_from_memory_without_copy(context.get(), tileFile.data(),
                                                           tileFile.size(), nullptr)) ||
        !HeifOk(heif_context_get_primary_image_handle(context.get(), &primary))) {
        return false;
    }
    const HeifPtr<heif_image_handle> handle(primary);
    if (heif_image_handle_get_width(primary) != static_cast<int>(tile.width) ||
        heif_image_handle_get_height(primary) != static_cast<int>(tile.height)) {
        return false;
    }
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(primary) > 8;
    const heif_chroma chroma =
        deep ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB;
    heif_image* decoded = nullptr;
    if (!HeifOk(heif_decode_image(primary, &decoded, heif_colorspace_RGB, chroma, nullptr))) {
        return false;
    }
    const HeifPtr<heif_image> picture(decoded);
    const int width = heif_image_get_width(decoded, heif_channel_interleaved);
    const int height = heif_image_get_height(decoded, heif_channel_interleaved);
    const int bits = heif_image_get_bits_per_pixel_range(decoded, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (plane == nullptr || bits < 1 || bits > 16 || (bits > 8) != deep ||
        width != static_cast<int>(tile.width) || height != static_cast<int>(tile.height) ||
        static_cast<long long>(stride) < 3LL * width * (deep ? 2 : 1)) {
        return false;
    }
    HeifColour colour = HeifColour::Interleaved(HeifPlane{plane, stride, bits, 3, 0, false});
    colour.limited = HeifPlaneIsGrey(colour, width, height) && HeifLimitedMonochrome(primary);
    if (!out.Allocate(width, height, 24, 0)) return false;
    CopyHeifPlanes(colour, nullptr, out);
    codes = HeifImageColourCodes(decoded);
    return true;
}

// Copies tile onto canvas with its top left corner at (x0, y0), cut at the canvas's edges.
void Paste(const RasterImage& tile, std::uint64_t x0, std::uint64_t y0, RasterImage& canvas) {
    const auto width = static_cast<std::uint64_t>(canvas.width());
    const auto height = static_cast<std::uint64_t>(canvas.height());
    if (x0 >= width || y0 >= height) return;
    const std::size_t bytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(tile.width(), width - x0)) * 3;
    const int rows = static_cast<int>(std::min<std::uint64_t>(tile.height(), height - y0));
    for (int y = 0; y < rows; ++y) {
        std::memcpy(canvas.Row(static_cast<int>(y0) + y) + x0 * 3, tile.Row(y), bytes);
    }
}

// The EXIF orientation that says how a picture is turned by one transformation of the grid, as
// libheif turns it: irot anticlockwise; imir with axis 0 top to bottom and axis 1 left to right,
// as libheif reads the axis.
int OrientationOf(const HeifTransform& transform) {
    if (transform.mirror) return transform.value == 0 ? 4 : 2;
    constexpr int kQuarterTurns[4] = {1, 8, 3, 6};  // anticlockwise
    return kQuarterTurns[transform.value & 3];
}

// The grid's colour description: its ICC profile ("prof" or "rICC") or nclx values.
void ReadColour(const HeifTileGrid& grid, const std::uint8_t* file, PictureMetadata& metadata) {
    for (const std::size_t index : grid.colour) {
        const HeifPropertyBox& box = grid.properties[index];
        if (box.size < 12) continue;
        const std::uint8_t* payload = file + box.start + 8;
        const std::size_t left = static_cast<std::size_t>(box.size - 8);
        const std::uint32_t type = Be32(payload);
        if ((type == FourCc("prof") || type == FourCc("rICC")) && metadata.icc.empty()) {
            metadata.icc.assign(payload + 4, payload + left);
        } else if (type == FourCc("nclx") && left >= 11 && !metadata.cicp.specified()) {
            metadata.cicp.primaries = static_cast<std::uint16_t>((payload[4] << 8) | payload[5]);
            metadata.cicp.transfer = static_cast<std::uint16_t>((payload[6] << 8) | payload[7]);
            metadata.cicp.matrix = static_cast<std::uint16_t>((payload[8] << 8) | payload[9]);
            metadata.cicp.fullRange = (payload[10] & 0x80) != 0;
        }
    }
}

bool Compose(const std::vector<std::uint8_t>& file, const HeifTileGrid& grid, RasterImage& canvas,
             ColourCodes& codes) {
    std::vector<std::vector<std::size_t>> placesOf(grid.distinct.size());
    for (std::size_t place = 0; place < grid.tiles.size(); ++place) {
        placesOf[grid.tiles[place]].push_back(place);
    }
    if (!canvas.Allocate(static_cast<int>(grid.width), static_cast<int>(grid.height), 24, 0)) {
        return false;
    }
    const std::uint64_t tileWidth = grid.distinct.front().width;
    const std::uint64_t tileHeight = grid.distinct.front().height;
    for (std::size_t d = 0; d < grid.distinct.size(); ++d) {
        const HeifGridTile& tile = grid.distinct[d];
        const auto data = HeifItemData(grid, tile.place, file.data(), file.size(), file.size());
        const auto tileFile =
            data ? HeifTileFile(grid, tile, *data, file.data(), file.size()) : std::nullopt;
        RasterImage decoded;
        ColourCodes tileCodes;
        if (!tileFile || !DecodeTile(*tileFile, tile, decoded, tileCodes)) return false;
        if (d == 0) codes = tileCodes;
        for (const std::size_t place : placesOf[d]) {
            Paste(decoded, place % grid.columns * tileWidth, place / grid.columns * tileHeight,
                  canvas);
        }
    }
    return true;
}

}  // namespace

bool DecodeHeifTileGrid(const std::vector<std::uint8_t>& file, RasterImage& image,
                        PictureMetadata& metadata) {
    image.Release();
    metadata = {};
    const std::optional<HeifTileGrid> grid = WalkHeifTileGrid(file.data(), file.size());
    if (!grid || !WithinLimits(*grid)) return false;
    EnsureHeifInit();
    const std::uint8_t* ftyp = file.data() + grid->ftypStart;
    const heif_brand brand =
        heif_main_brand(ftyp, static_cast<int>(std::min<std::uint64_t>(grid->ftypSize, 64)));
    // As the reader: the freed frames of dav1d's threads go back to the kernel as they are freed.
    std::optional<MapLargeBlocks> mapped;
    if (brand == heif_avif || brand == heif_avis) mapped.emplace();
    Picture picture;
    ColourCodes codes;
    if (!Compose(file, *grid, picture.image, codes)) {
        image.Release();
        return false;
    }
    mapped.reset();
    ReturnFreedMemory();
    for (const HeifTransform& transform : grid->transforms) {
        picture.orientation = OrientationOf(transform);
        if (!ApplyOrientation(picture)) return false;
    }
    image = std::move(picture.image);
    ReadColour(*grid, file.data(), metadata);
    if (!metadata.cicp.specified()) metadata.cicp = codes;
    // The tags as the reader keeps them, blocks that cannot be read left out; the picture has been
    // turned already: a kept Orientation says upright.
    if (grid->exif) {
        const auto data = HeifItemData(*grid, *grid->exif, file.data(), file.size(), file.size());
        if (data) metadata.exif = HeifExifFromItem(*data);
        ResetExifOrientation(metadata.exif, FindExifOrientation(metadata.exif));
    }
    if (grid->xmp) {
        auto data = HeifItemData(*grid, *grid->xmp, file.data(), file.size(), file.size());
        if (data) metadata.xmp = std::move(*data);
    }
    return true;
}

std::optional<PictureSize> HeifTileGridSize(const std::uint8_t* file, std::size_t size) {
    const std::optional<HeifTileGrid> grid = WalkHeifTileGrid(file, size);
    if (!grid || !WithinLimits(*grid)) return std::nullopt;
    bool swapped = false;
    for (const HeifTransform& transform : grid->transforms) {
        swapped = swapped != (!transform.mirror && (transform.value & 1) != 0);
    }
    return swapped ? PictureSize{grid->height, grid->width}
                   : PictureSize{grid->width, grid->height};
}

}  // namespace varnel
