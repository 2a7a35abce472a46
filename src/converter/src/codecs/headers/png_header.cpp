// PNG's header step: libpng's png_read_info, which reads the chunks up to the image data.
#include <png.h>

#include <cstdio>

#include "codecs/headers/header_steps.h"
#include "codecs/png_error.h"

namespace varnel {
namespace {

// libpng expects the full length or an error, so a short read must not return: png_error ends in
// PngAbortStep, which jumps to the setjmp in InfoIn.
void ReadFromFile(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, file) != length) png_error(png, "reading png image error");
}

// libpng's error exit jumps back here; only trivially destructible locals live in this frame.
bool InfoIn(png_structp png, png_infop info, PictureHeader* header) {
    if (setjmp(png_jmpbuf(png))) return false;
    SkipChunksWithoutPixels(png);
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitsPerSample = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    // A palette picture has no alpha bit in its colour type (3 & 4 is 0) but may carry a tRNS
    // chunk, which stands before the image data and so has been read by now. RGBA (6 & 4) passes
    // the first test.
    header->alpha =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    return true;
}

}  // namespace

std::optional<PictureHeader> ReadPngHeader(std::FILE* file, long long) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngAbortStep, &PngIgnoreWarning);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    PictureHeader header;
    bool ok = false;
    if (info != nullptr) {
        png_set_read_fn(png, file, &ReadFromFile);
        ok = InfoIn(png, info, &header);
    }
    // Reached after success and after an error jump alike, since InfoIn catches the jump and
    // returns false. The file stays open for the caller.
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (!ok) return std::nullopt;
    return header;
}

}  // namespace varnel
