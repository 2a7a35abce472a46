// JPEG's header step: libjpeg's jpeg_read_header on the file, the APP1 markers kept for the EXIF
// Orientation tag.
// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstring>
#include <vector>

#include "codecs/headers/header_steps.h"
#include "codecs/jpeg_error.h"
#include "tags/exif_orientation.h"

namespace varnel {
namespace {

// libjpeg's error exit jumps back here; only trivially destructible locals live in this frame.
bool HeaderIn(jpeg_decompress_struct* cinfo, JpegErrorManager* error, std::FILE* file) {
    if (setjmp(error->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_stdio_src(cinfo, file);
    return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

// The Orientation tag of the first APP1 marker holding an EXIF block.
int OrientationOf(const jpeg_decompress_struct& cinfo) {
    static constexpr char kExif[] = "Exif\0";  // with the second NUL of its terminator
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < sizeof kExif ||
            std::memcmp(m->data, kExif, sizeof kExif) != 0) {
            continue;
        }
        const std::vector<std::uint8_t> exif(m->data + sizeof kExif, m->data + m->data_length);
        return FindExifOrientation(exif).value;
    }
    return 1;
}

}  // namespace

std::optional<PictureHeader> ReadJpegHeader(std::FILE* file, long long) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    jpeg_decompress_struct cinfo{};
    JpegErrorManager error;
    cinfo.err = error.Install();
    std::optional<PictureHeader> header;
    if (HeaderIn(&cinfo, &error, file)) {
        header.emplace();
        header->width = cinfo.image_width;
        header->height = cinfo.image_height;
        header->bitsPerSample = cinfo.data_precision;
        header->orientation = OrientationOf(cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return header;
}

}  // namespace varnel
