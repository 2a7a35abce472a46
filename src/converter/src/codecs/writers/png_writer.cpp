#include "codecs/writers/png_writer.h"

#include <png.h>

#include "codecs/png_error.h"
#include "tags/png_metadata.h"

namespace varnel {
namespace {

void WriteData(png_structp png, png_bytep data, size_t size) {
    if (!static_cast<TargetFile*>(png_get_io_ptr(png))->Write(data, size)) {
        png_error(png, "write png image error");
    }
}

// Data goes to the TargetFile, which writes it out by Commit.
void FlushData(png_structp) {}

// Owns the libpng write structures.
struct PngWriteGuard {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngAbortStep, PngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ~PngWriteGuard() { png_destroy_write_struct(&png, &info); }
};

// Protects png_write_info, png_write_row and png_write_end: a libpng error returns false here.
// Only trivially destructible locals may live in this frame. A 32-bit image is written as RGBA
// from its alpha-first pixels. metadata and texts (MakePngTexts) may be null: a file without tags.
bool WriteRows(png_structp png, png_infop info, TargetFile* file, const RasterImage* image,
               const PictureMetadata* metadata, const PngTexts* texts, bool interlace,
               int compressionLevel) {
    if (setjmp(png_jmpbuf(png))) return false;
    const bool alpha = image->bitsPerPixel() == 32;
    const bool grey = image->bitsPerPixel() == 8;
    png_set_write_fn(png, file, WriteData, FlushData);
    if (compressionLevel >= 0) png_set_compression_level(png, compressionLevel);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width()),
                 static_cast<png_uint_32>(image->height()), 8,
                 alpha  ? PNG_COLOR_TYPE_RGB_ALPHA
                 : grey ? PNG_COLOR_TYPE_GRAY
                        : PNG_COLOR_TYPE_RGB,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (metadata != nullptr) SetPngTags(png, info, *metadata, *texts);
    png_write_info(png, info);
    if (alpha) png_set_swap_alpha(png);
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image->height(); ++y) png_write_row(png, image->Row(y));
    }
    // Every chunk went before the pixels: given the info again, libpng would write its eXIf
    // chunk a second time.
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool PngWriter::Prepare(const std::string& target, const RasterImage& image) {
    Close();
    if (image.empty()) return false;
    image_ = &image;
    return file_.Create(target);
}

bool PngWriter::Encode() {
    if (image_ == nullptr) return false;
    const bool keepAlpha = alpha_ && image_->bitsPerPixel() == 32;
    const bool keepGrey = grey_ && image_->bitsPerPixel() == 8 && image_->paletteCount() == 0;
    const RasterImage* rgb = keepAlpha || keepGrey ? image_ : AtDepth(*image_, 24, converted_);
    if (rgb == nullptr) return false;
    const PngTexts texts = metadata_ != nullptr ? MakePngTexts(*metadata_) : PngTexts();
    PngWriteGuard guard;
    if (guard.info == nullptr || !WriteRows(guard.png, guard.info, &file_, rgb, metadata_, &texts,
                                            interlace_, compressionLevel_)) {
        return false;
    }
    return file_.Commit();
}

void PngWriter::Close() {
    file_.Discard();
    converted_.Release();
    image_ = nullptr;
}

}  // namespace varnel
