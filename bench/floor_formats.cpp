/*
 * Moves pictures between compressed files and FloorImage's tightly packed RGB rows. The readers
 * return false when a file cannot be opened or decoded, and size the image only once the
 * dimensions are known. libheif pads its rows as it likes, so its pictures are copied row by row,
 * while libwebp works directly on the pixel buffer. Both writers build the complete file in memory
 * and hand it to Spill. libheif's objects are owned by smart pointers, which makes early returns
 * possible; giflib's and libwebp's are released by hand before a single return.
 */
#include "floor_formats.h"

#include <gif_lib.h>
#include <libheif/heif.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector, which ReadWebp then rejects when it looks
// for the header.
std::vector<std::uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces an existing file. fclose stands first in the last condition so that the file is closed
// even after a short write, and its own failure counts as well.
bool Spill(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && ok;
}

// Makes a C release function part of the type, so the unique_ptr needs no stored function pointer.
// unique_ptr does not call it for null.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using Context = std::unique_ptr<heif_context, Deleter<heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle, Deleter<heif_image_handle_release>>;
using HeifImage = std::unique_ptr<heif_image, Deleter<heif_image_release>>;
using Encoder = std::unique_ptr<heif_encoder, Deleter<heif_encoder_release>>;

// libheif's output callback. It may be called with pieces of the file, so it appends to the vector
// that heif_context_write passes through as userdata.
heif_error WriteBytes(heif_context*, const void* data, size_t size, void* userdata) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(userdata);
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), p, p + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

}  // namespace

bool ReadHeif(const std::string& path, FloorImage& image) {
    Context context(heif_context_alloc());
    heif_image_handle* rawHandle = nullptr;
    // The second call runs only if the file was read. rawHandle is handed to its owner after
    // success, so the early return has nothing to release but the context.
    if (heif_context_read_from_file(context.get(), path.c_str(), nullptr).code != heif_error_Ok ||
        heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
        return false;
    }
    Handle handle(rawHandle);
    heif_image* rawImage = nullptr;
    // Asking for interleaved RGB leaves the colour conversion to libheif, whatever the file
    // stores.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok) {
        return false;
    }
    HeifImage decoded(rawImage);
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    if (plane == nullptr) return false;
    image.Allocate(width, height, 3);
    for (int y = 0; y < height; ++y) {
        // stride can exceed width * 3 because of padding. Only the pixel bytes are copied, and the
        // offset is computed in size_t.
        std::memcpy(image.Row(y), plane + std::size_t(y) * stride, std::size_t(width) * 3);
    }
    return true;
}

bool ReadWebp(const std::string& path, FloorImage& image) {
    const std::vector<std::uint8_t> bytes = Slurp(path);
    int width = 0, height = 0;
    // Reads just the header, to size the buffer before WebPDecodeRGBInto fills it. That call
    // checks the buffer size and returns null on failure, in which case the image has its new size
    // but no usable content.
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return false;
    image.Allocate(width, height, 3);
    return WebPDecodeRGBInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(),
                             width * 3) != nullptr;
}

bool ReadGif(const std::string& path, FloorImage& image) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return false;
    // Decodes every frame of the file, although only the first is used below.
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage& frame = gif->SavedImages[0];
        // A frame's own colour map takes precedence over the file's shared one; with neither, the
        // read fails.
        const ColorMapObject* map =
            frame.ImageDesc.ColorMap != nullptr ? frame.ImageDesc.ColorMap : gif->SColorMap;
        // The picture takes the size of the frame, which can be smaller than the GIF's canvas.
        const int width = frame.ImageDesc.Width, height = frame.ImageDesc.Height;
        ok = map != nullptr && width > 0 && height > 0;
        if (ok) {
            image.Allocate(width, height, 3);
            for (int y = 0; y < height; ++y) {
                std::uint8_t* out = image.Row(y);
                const GifByteType* in = frame.RasterBits + std::size_t(y) * width;
                for (int x = 0; x < width; ++x, out += 3) {
                    // The remainder keeps the index inside the map: with 4 colours, index 6 reads
                    // entry 2.
                    const GifColorType& c = map->Colors[in[x] % map->ColorCount];
                    out[0] = c.Red;
                    out[1] = c.Green;
                    out[2] = c.Blue;
                }
            }
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

bool WriteWebp(const std::string& path, FloorImage& image, int quality) {
    std::uint8_t* output = nullptr;
    const std::size_t size = WebPEncodeRGB(image.pixels.data(), image.width, image.height,
                                           image.width * 3, float(quality), &output);
    // A size of 0 means that encoding failed, and then no file is created. output belongs to
    // libwebp and is released on both paths.
    const bool ok = size != 0 && Spill(path, output, size);
    WebPFree(output);
    return ok;
}

bool WriteAvif(const std::string& path, FloorImage& image, int quality, int speed) {
    Context context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder)
            .code != heif_error_Ok) {
        return false;
    }
    // Owned from here on, so the later returns release it. Quality and speed must be set before
    // heif_encode_image is reached.
    Encoder encoder(rawEncoder);
    heif_encoder_set_lossy_quality(encoder.get(), quality);
    heif_encoder_set_parameter_integer(encoder.get(), "speed", speed);
    heif_image* rawImage = nullptr;
    if (heif_image_create(image.width, image.height, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGB, &rawImage)
            .code != heif_error_Ok) {
        return false;
    }
    HeifImage picture(rawImage);
    heif_image_add_plane(picture.get(), heif_channel_interleaved, image.width, image.height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    // Also catches a failed heif_image_add_plane, whose own result is not looked at.
    if (plane == nullptr) return false;
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(plane + std::size_t(y) * stride, image.Row(y), std::size_t(image.width) * 3);
    }
    // Stores the coded picture in context; nothing reaches the disk until the context is written
    // out below.
    if (heif_context_encode_image(context.get(), picture.get(), encoder.get(), nullptr, nullptr)
            .code != heif_error_Ok) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    heif_writer writer{1, &WriteBytes};
    // The target file is opened only after libheif has delivered all bytes, so a failure up to
    // there leaves an existing file untouched.
    return heif_context_write(context.get(), &writer, &bytes).code == heif_error_Ok &&
           Spill(path, bytes.data(), bytes.size());
}
