#include "codecs/readers/png_reader.h"

#include <png.h>

#include "codecs/png_error.h"
#include "tags/png_metadata.h"

namespace varnel {
namespace {

constexpr int kPngSignatureBytes = 8;

// libpng sessions started by the calling thread; see PngDecodersStarted.
thread_local int decodersStarted = 0;

void ReadData(png_structp png, png_bytep data, size_t size) {
    if (std::fread(data, 1, size, static_cast<std::FILE*>(png_get_io_ptr(png))) != size) {
        png_error(png, "reading png image error");
    }
}

// Header values and the depth they give.
struct PngHeader {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int passes = 0;
    int bitsPerPixel = 0;      // of the decoded image: 8, 24 or 32
    bool expandAlpha = false;  // transparency kept: colours and tRNS expanded to 32 bits
};

}  // namespace

// Owns the libpng read structures and what was learnt from the header.
struct PngDecompressor {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngAbortStep, PngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngHeader header;

    PngDecompressor() { ++decodersStarted; }
    ~PngDecompressor() { png_destroy_read_struct(&png, &info, nullptr); }
};

namespace {

// Protects png_read_info. Only trivially destructible locals may live in this frame.
// The signature has already been read and checked.
// keepTags: read the chunks that hold tags as well.
bool ReadHeader(png_structp png, png_infop info, std::FILE* file, PngHeader* header,
                bool keepTags) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, file, ReadData);
    png_set_sig_bytes(png, kPngSignatureBytes);
    SkipChunksWithoutPixels(png);
    if (keepTags) KeepPngTagChunks(png);
    png_read_info(png, info);
    png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colourType,
                 nullptr, nullptr, nullptr);
    return true;
}

int DecodedDepth(int colourType) {
    if (colourType == PNG_COLOR_TYPE_PALETTE) return 8;
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0) return 8;
    return (colourType & PNG_COLOR_MASK_ALPHA) != 0 ? 32 : 24;
}

// Whether the file's transparency chunk is in force: libpng drops one that came before PLTE (a
// benign error) but still reports it present.
bool HasTransparency(png_structp png, png_infop info) {
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    return png_get_tRNS(png, info, &alphas, &count, &colour) != 0 && count > 0;
}

// Protects the transformation set-up and png_read_update_info.
bool SetTransforms(png_structp png, png_infop info, PngHeader* header, bool screenGamma) {
    if (setjmp(png_jmpbuf(png))) return false;
    const int type = header->colourType;
    if (header->bitDepth == 16) png_set_scale_16(png);  // round(v x 255 / 65535)
    png_set_packing(png);
    if (header->expandAlpha) {
        png_set_expand(png);  // palette to colours, grey below 8 bits to 8, tRNS to alpha
        png_set_gray_to_rgb(png);
    } else if ((type & PNG_COLOR_MASK_COLOR) == 0) {
        png_set_expand_gray_1_2_4_to_8(png);
        if ((type & PNG_COLOR_MASK_ALPHA) != 0) png_set_strip_alpha(png);
    }
    if (screenGamma) {
        double fileGamma = 0.45455;
        if (!png_get_valid(png, info, PNG_INFO_sRGB)) png_get_gAMA(png, info, &fileGamma);
        png_set_gamma(png, 2.2, fileGamma);
    }
    png_set_swap_alpha(png);
    header->passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// Protects png_read_row and png_read_end: every row of every pass goes into its image row.
// keepTags: the chunks after the pixels go into info too.
bool ReadRows(png_structp png, png_infop info, int passes, RasterImage* image, bool keepTags) {
    if (setjmp(png_jmpbuf(png))) return false;
    if (png_get_rowbytes(png, info) != image->rowBytes()) return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < image->height(); ++y) png_read_row(png, image->Row(y), nullptr);
    }
    png_read_end(png, keepTags ? info : nullptr);
    return true;
}

bool CopyPalette(png_structp png, png_infop info, RasterImage* image) {
    png_colorp entries = nullptr;
    int count = 0;
    if (!png_get_PLTE(png, info, &entries, &count) || count < 1 || count > 256) return false;
    for (int i = 0; i < count; ++i) {
        image->palette()[i] = PaletteEntry{entries[i].red, entries[i].green, entries[i].blue, 0};
    }
    return true;
}

int PaletteCount(png_structp png, png_infop info) {
    png_colorp entries = nullptr;
    int count = 0;
    return png_get_PLTE(png, info, &entries, &count) ? count : 0;
}

}  // namespace

int PngDecodersStarted() {
    return decodersStarted;
}

PngReader::PngReader(const ReadPolicy& policy) : policy_(policy) {}
PngReader::~PngReader() = default;

bool PngReader::Recognise(const std::string& path, RasterImage& image) {
    return RecogniseFile(OpenSource(path), image);
}

bool PngReader::RecogniseFile(UniqueFile file, RasterImage& image) {
    Close();
    metadata_ = {};
    alpha_ = false;
    file_ = std::move(file);
    if (!file_) return false;
    // Cheap recognition first: only a file with the PNG signature is handed to libpng.
    png_byte signature[kPngSignatureBytes] = {};
    if (std::fread(signature, 1, sizeof signature, file_.get()) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0) {
        return false;
    }
    png_ = std::make_unique<PngDecompressor>();
    PngHeader& header = png_->header;
    if (png_->info == nullptr ||
        !ReadHeader(png_->png, png_->info, file_.get(), &header, policy_.keepTags) ||
        header.bitDepth > (policy_.deepSamples ? 16 : 8)) {
        return false;
    }
    header.bitsPerPixel = DecodedDepth(header.colourType);
    header.expandAlpha = policy_.keepAlpha && ((header.colourType & PNG_COLOR_MASK_ALPHA) != 0 ||
                                               HasTransparency(png_->png, png_->info));
    if (header.expandAlpha) header.bitsPerPixel = 32;
    image_ = &image;
    return true;
}

bool PngReader::Decode() {
    if (image_ == nullptr) return false;
    PngHeader& header = png_->header;
    const bool palette = header.colourType == PNG_COLOR_TYPE_PALETTE && !header.expandAlpha;
    // The palette is copied as the file holds it, before gamma correction is set up: libpng
    // corrects its own copy of the entries when the transformations start.
    const int paletteCount = palette ? PaletteCount(png_->png, png_->info) : 0;
    const bool ok =
        PixelBytes(header.width, header.height, header.bitsPerPixel) != 0 && paletteCount <= 256 &&
        image_->Allocate(static_cast<int>(header.width), static_cast<int>(header.height),
                         header.bitsPerPixel, paletteCount) &&
        (!palette || CopyPalette(png_->png, png_->info, image_)) &&
        SetTransforms(png_->png, png_->info, &header, policy_.screenGamma) &&
        ReadRows(png_->png, png_->info, header.passes, image_, policy_.keepTags);
    if (ok && policy_.keepTags) metadata_ = CollectPngMetadata(png_->png, png_->info);
    alpha_ = ok && header.expandAlpha;
    Close();
    return ok;
}

void PngReader::Close() {
    png_.reset();
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
