// Codec floor: the least work a conversion can do with the codec libraries themselves. One
// process converts a whole batch with varnel-convert's settings, decoding row by row into one
// plain buffer per picture and encoding from it; no mapped pixel store, no temporary target, no
// sync. bench/compare measures varnel-convert against it.
//
// Usage: varnel-codec-floor JOB OUTPUT_FOLDER SOURCE...
// JOB is jpeg80, png, bmp, tiff, webp80, avif60, half80, fit1600, thumb8 or shrink. Sources are
// JPEG, PNG (8-bit, no alpha), TIFF (8-bit RGB, contiguous), HEIF/HEIC/AVIF, WebP or GIF, told by
// their extension; the output's name is the source's base name with the format's extension.
// webp80 is a lossy WebP at quality 80, avif60 an AVIF at quality 60 and speed 6. The jobs besides
// the formats:
//   half80  decode, halve each side (2 x 2 box average), write a q80 JPEG (a resize to 50 %)
//   fit1600 decode JPEG at the largest libjpeg scale whose longer side still has 1600 pixels,
//           box-shrink to 1600 on the longer side, write a q80 JPEG (a resize to a long edge)
//   thumb8  decode JPEG at 1/8 scale, every scan (a thumbnail page's least decode); no output
//   shrink  decode at full size and box-shrink into 115 x 115 (a page of PNGs); no output
#include <csetjmp>
#include <cstdint>
#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <png.h>
#include <strings.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "floor_formats.h"
#include "floor_image.h"

namespace {

using Image = FloorImage;

// The place a libjpeg error returns to. ReadJpeg and WriteJpeg each keep one on their stack and
// hang it on client_data, so it is valid just as long as the codec struct that points to it.
struct Failure {
    std::jmp_buf jump;
};

// libjpeg's standard error_exit ends the process. This one jumps back to the setjmp of the running
// ReadJpeg or WriteJpeg instead, so one bad picture costs one failure and the batch goes on. It
// must not return, because libjpeg does not expect to continue after it.
void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(static_cast<Failure*>(cinfo->client_data)->jump, 1);
}

// Ignores case, so "A.JPG" ends with ".jpg". The length test comes first because the subtraction
// would otherwise point before the start of a string shorter than the tail.
bool EndsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// Starts at 1/8 and doubles the scale until the longer side is long enough or full size is
// reached. For 4000 and 1600: 500 and 1000 are too short, 2000 is enough, so it returns 2. A side
// of 1200 ends at 1, since no scale reaches 1600.
unsigned Covering(unsigned longer, unsigned leastLongEdge) {
    unsigned denominator = 8;
    // The division rounds up, as libjpeg does for its scaled output size.
    while (denominator > 1 && (longer + denominator - 1) / denominator < leastLongEdge) {
        denominator /= 2;
    }
    return denominator;
}

// denominator: libjpeg's scale 1/denominator; with leastLongEdge, the largest of 1/8, 1/4 and 1/2
// whose longer side still has that many pixels instead.
bool ReadJpeg(std::FILE* file, Image& image, unsigned denominator = 1, unsigned leastLongEdge = 0) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    Failure failure;
    // jpeg_std_error fills in the whole struct, error_exit included, so the override has to come
    // after it.
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = JpegErrorExit;
    cinfo.client_data = &failure;
    // Armed before jpeg_create_decompress, since that call can fail too. cinfo starts zeroed, so
    // destroying it is harmless even if creation got nowhere. jpeg_create_decompress keeps err and
    // client_data when it clears the struct.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    // The scale belongs between jpeg_read_header, which supplies the size and resets the decoding
    // defaults, and jpeg_start_decompress, which fixes the output size. A leastLongEdge above 0
    // overrides denominator.
    cinfo.scale_denom =
        leastLongEdge > 0 ? Covering(std::max(cinfo.image_width, cinfo.image_height), leastLongEdge)
                          : denominator;
    jpeg_start_decompress(&cinfo);
    // output_width and output_height are the scaled size: 4000 x 3000 at 1/8 gives 500 x 375.
    image.Allocate(int(cinfo.output_width), int(cinfo.output_height), cinfo.output_components);
    // jpeg_read_scanlines advances output_scanline itself, which is what ends the loop.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.Row(int(cinfo.output_scanline));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Decodes through libpng's own jump buffer: an error in any later call lands in the setjmp branch,
// which frees both structs and returns false. The caller keeps ownership of file.
bool ReadPng(std::FILE* file, Image& image) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // png_error does not return; it jumps to the branch above. Depths of 1, 2, 4 and 16 bits are
    // refused this way.
    if (png_get_bit_depth(png, info) != 8) png_error(png, "not 8-bit");
    const int type = png_get_color_type(png, info);
    const int channels = (type & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    // Returns 7 for an Adam7 file and 1 for a plain one. It has to be called before
    // png_read_update_info, which settles the row layout.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.Allocate(int(png_get_image_width(png, info)), int(png_get_image_height(png, info)),
                   channels);
    // Each pass goes over all rows of the same buffer, and libpng adds the pixels belonging to
    // that pass. An interlaced picture is therefore complete only after the last one.
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image.height; ++y) png_read_row(png, image.Row(y), nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Accepts just the layout whose scanline is width * 3 bytes, the same as a FloorImage row, so
// libtiff can decode straight into the picture.
bool ReadTiff(const std::string& path, Image& image) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return false;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The Defaulted calls supply the standard's value for an absent tag. A file without
    // BitsPerSample counts as 1 bit and is refused below.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // Tiled files are refused because TIFFReadScanline works on strips only.
    bool ok = bits == 8 && samples == 3 && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif);
    if (ok) {
        image.Allocate(int(w), int(h), 3);
        // Having ok in the loop condition stops at the first row that fails; TIFFReadScanline
        // returns 1 for success and -1 for an error.
        for (uint32_t y = 0; ok && y < h; ++y) ok = TIFFReadScanline(tif, image.Row(int(y)), y) > 0;
    }
    TIFFClose(tif);
    return ok;
}

// Encodes at quality 80 with the same error jump as ReadJpeg. The caller opened file and closes
// it, also after a failure.
bool WriteJpeg(std::FILE* file, Image& image) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    Failure failure;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = JpegErrorExit;
    cinfo.client_data = &failure;
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = image.channels;
    cinfo.in_color_space = image.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Needs in_color_space to be set already, and resets the coding options, so optimize_coding
    // and the quality must follow it.
    jpeg_set_defaults(&cinfo);
    // Makes libjpeg gather statistics over the whole picture before it writes entropy-coded data,
    // which gives a smaller file for more work and memory.
    cinfo.optimize_coding = TRUE;
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = image.Row(int(cinfo.next_scanline));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // With optimised coding the compressed data is produced here, after the last row, so write
    // errors can still jump to the setjmp branch at this point.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Writes an interlaced 8-bit PNG, RGB for three channels and grey for one. Errors jump to the
// setjmp branch, as in ReadPng.
bool WritePng(std::FILE* file, Image& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 image.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // 7 for Adam7. Every pass is handed all rows, and libpng picks the pixels that belong to it,
    // so the whole picture must stay in memory until the end.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image.height; ++y) png_write_row(png, image.Row(y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Stores v lowest byte first, as BMP requires, whatever the processor's byte order: 54 becomes 54,
// 0, 0, 0.
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

bool WriteBmp(std::FILE* file, Image& image) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16, a width of
    // 4 needs 12 and stays at 12.
    const std::size_t rowBytes = (std::size_t(image.width) * 3 + 3) / 4 * 4;
    std::uint8_t h[54] = {'B', 'M'};
    Put32(h + 2, std::uint32_t(rowBytes * image.height + 54));
    // The pixels start after the 14-byte file header and the 40-byte info header. Header fields
    // not set here stay 0, which means no compression.
    Put32(h + 10, 54);
    Put32(h + 14, 40);
    Put32(h + 18, std::uint32_t(image.width));
    // A positive height means that the bottom row comes first, hence the loop below runs from the
    // last row up.
    Put32(h + 22, std::uint32_t(image.height));
    h[26] = 1;
    h[28] = 24;
    if (std::fwrite(h, 1, sizeof h, file) != sizeof h) return false;
    // Zeroed once and reused. The loop writes only the first width * 3 bytes, so the padding stays
    // 0.
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int y = image.height - 1; y >= 0; --y) {
        const std::uint8_t* in = image.Row(y);
        for (int x = 0; x < image.width; ++x, in += image.channels) {
            // BMP wants blue, green, red, so colour pixels are swapped; a grey value is repeated
            // in all three.
            const int g = image.channels == 1;
            row[3 * x] = in[g ? 0 : 2];
            row[3 * x + 1] = in[g ? 0 : 1];
            row[3 * x + 2] = in[0];
        }
        if (std::fwrite(row.data(), 1, rowBytes, file) != rowBytes) return false;
    }
    return true;
}

bool WriteTiff(const std::string& path, Image& image) {
    // "w" creates the file, "l" makes it little-endian and "B" sets the bit order to most
    // significant first.
    TIFF* tif = TIFFOpen(path.c_str(), "wlB");
    if (tif == nullptr) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, image.channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 image.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // libtiff derives the default strip from the bytes in a scanline, so width, samples and bits
    // must be set before this.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    bool ok = true;
    for (int y = 0; ok && y < image.height; ++y) {
        ok = TIFFWriteScanline(tif, image.Row(y), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// Box average of the source pixels that fall on each target pixel.
void Shrink(Image& source, int width, int height, Image& target) {
    const int c = source.channels;
    // source and target must be different objects: this changes the target's size before the
    // source is read.
    target.Allocate(width, height, c);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * c);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(width));
    for (int ty = 0; ty < height; ++ty) {
        // Target row ty takes source rows y0 up to but not including y1. Neighbouring ranges meet
        // without gap or overlap: from 3000 rows to 86, row 0 takes 0 to 33 and row 1 takes 34 to
        // 68. The product is formed in 64 bits so that it cannot overflow int.
        const int y0 = int(std::int64_t(ty) * source.height / height);
        const int y1 = int(std::int64_t(ty + 1) * source.height / height);
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* in = source.Row(y);
            // x and in run on across the target pixels, so each source row is walked once from
            // left to right.
            for (int tx = 0, x = 0; tx < width; ++tx) {
                const int x1 = int(std::int64_t(tx + 1) * source.width / width);
                for (; x < x1; ++x, in += c) {
                    for (int k = 0; k < c; ++k) sums[std::size_t(tx) * c + k] += in[k];
                    ++counts[std::size_t(tx)];
                }
            }
        }
        std::uint8_t* out = target.Row(ty);
        for (std::size_t i = 0; i < sums.size(); ++i) {
            const std::uint32_t n = std::max<std::uint32_t>(counts[i / c], 1);
            // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives (10 + 2) /
            // 4 = 3.
            out[i] = std::uint8_t((sums[i] + n / 2) / n);
        }
    }
}

// Strips the folder and the last extension: "a/b.tar.gz" gives "b.tar". Without a slash, npos + 1
// is 0 and the whole string is used. A leading dot does not count as an extension, so ".jpg" stays
// whole. Sources differing only in folder or extension get the same name.
std::string BaseName(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: varnel-codec-floor jpeg80|png|bmp|tiff|webp80|avif60|half80|fit1600|"
                     "thumb8|shrink "
                     "OUTPUT_FOLDER SOURCE...\n");
        return 2;
    }
    const std::string job = argv[1];
    const bool thumbnail = job == "thumb8" || job == "shrink";
    // Doubles as the check of the job: nullptr marks an unknown one, while the empty extension
    // marks a known job that writes no file.
    const char* extension = job == "jpeg80" || job == "half80" || job == "fit1600" ? ".jpg"
                            : job == "png"                                         ? ".png"
                            : job == "bmp"                                         ? ".bmp"
                            : job == "tiff"                                        ? ".tif"
                            : job == "webp80"                                      ? ".webp"
                            : job == "avif60"                                      ? ".avif"
                            : thumbnail                                            ? ""
                                                                                   : nullptr;
    if (extension == nullptr) return 2;
    const std::string folder = argv[2];
    int failures = 0;
    // Kept outside the loop so that the pixel vectors reuse their memory from one source to the
    // next.
    Image image, small;
    for (int i = 3; i < argc; ++i) {
        const std::string source = argv[i];
        bool ok = false;
        if (EndsWith(source, ".tif") || EndsWith(source, ".tiff")) {
            ok = ReadTiff(source, image);
        } else if (EndsWith(source, ".heic") || EndsWith(source, ".heif") ||
                   EndsWith(source, ".avif")) {
            ok = ReadHeif(source, image);
        } else if (EndsWith(source, ".webp")) {
            ok = ReadWebp(source, image);
        } else if (EndsWith(source, ".gif")) {
            ok = ReadGif(source, image);
        } else if (std::FILE* in = std::fopen(source.c_str(), "rb")) {
            // Whatever has no extension named above is read as JPEG. The reduced scales apply to
            // JPEG alone; other formats are decoded at full size for thumb8 and fit1600 too.
            ok = EndsWith(source, ".png")
                     ? ReadPng(in, image)
                     : ReadJpeg(in, image, job == "thumb8" ? 8 : 1, job == "fit1600" ? 1600 : 0);
            std::fclose(in);
        }
        const std::string target = folder + "/" + BaseName(source) + extension;
        if (ok && thumbnail) {
            // The tighter side decides. A 500 x 375 decode gets min(0.23, 0.307) = 0.23, so its
            // 375 rows become 86. A picture that already fits is left alone.
            const double scale = std::min(115.0 / image.width, 115.0 / image.height);
            if (scale < 1) {
                // At least one pixel per side: a 4000 x 20 picture would otherwise get a height of
                // int(0.575) = 0.
                Shrink(image, std::max(1, int(image.width * scale)),
                       std::max(1, int(image.height * scale)), small);
            }
        } else if (ok && (job == "half80" || job == "fit1600")) {
            if (job == "half80") {
                Shrink(image, std::max(1, image.width / 2), std::max(1, image.height / 2), small);
            } else {
                // A 4000 x 3000 JPEG arrives here decoded at 1/2, as 2000 x 1500; the scale is
                // then 0.8 and the result 1600 x 1200.
                const double scale = 1600.0 / std::max(image.width, image.height);
                Shrink(image, std::max(1, int(image.width * scale + 0.5)),
                       std::max(1, int(image.height * scale + 0.5)), small);
            }
            std::FILE* out = std::fopen(target.c_str(), "wb");
            ok = out != nullptr && WriteJpeg(out, small);
            // Buffered bytes may reach the disk only on closing, so a failing fclose counts as a
            // failed conversion.
            if (out != nullptr && std::fclose(out) != 0) ok = false;
        } else if (ok && job == "tiff") {
            ok = WriteTiff(target, image);
        } else if (ok && job == "webp80") {
            ok = WriteWebp(target, image, 80);
        } else if (ok && job == "avif60") {
            ok = WriteAvif(target, image, 60, 6);
        } else if (ok) {
            std::FILE* out = std::fopen(target.c_str(), "wb");
            // Only jpeg80, png and bmp get this far, so the last case is bmp.
            ok = out != nullptr && (job == "jpeg80" ? WriteJpeg(out, image)
                                    : job == "png"  ? WritePng(out, image)
                                                    : WriteBmp(out, image));
            if (out != nullptr && std::fclose(out) != 0) ok = false;
        }
        // A failed source is reported and counted, and the batch continues; the exit code becomes
        // 1 at the end.
        if (!ok) {
            std::fprintf(stderr, "%s: failed\n", source.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
