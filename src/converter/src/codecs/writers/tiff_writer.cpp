#include "codecs/writers/tiff_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/tiff_support.h"
#include "tags/exif_orientation.h"
#include "tags/exiv2_tags.h"
#include "tags/tiff_metadata.h"

namespace varnel {
namespace {

// Bytes held in memory, for a file that Exiv2 adds tags to before it goes to the target.
class MemoryFile {
  public:
    bool Write(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        if (position_ > bytes_.size()) bytes_.resize(position_, 0);
        const std::size_t overlap = std::min(size, bytes_.size() - position_);
        std::copy(bytes, bytes + overlap, bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
        bytes_.insert(bytes_.end(), bytes + overlap, bytes + size);
        position_ += size;
        return true;
    }
    bool Seek(std::uint64_t offset) {
        position_ = offset;
        return true;
    }
    std::uint64_t position() const { return position_; }
    std::uint64_t Size() const { return bytes_.size(); }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

// libtiff's file procedures over a TargetFile or a MemoryFile.
template <typename File>
struct TiffProcs {
    static File* Of(thandle_t handle) { return static_cast<File*>(handle); }
    // The writer never reads back what it writes (libtiff reads the file it writes only to add a
    // directory to one already there, which this writer never does): a read finds nothing.
    static tmsize_t Read(thandle_t, void*, tmsize_t) { return 0; }
    static tmsize_t Write(thandle_t handle, void* data, tmsize_t size) {
        return Of(handle)->Write(data, static_cast<std::size_t>(size)) ? size : -1;
    }
    static toff_t Seek(thandle_t handle, toff_t offset, int whence) {
        File* file = Of(handle);
        toff_t base = 0;
        if (whence == SEEK_CUR) base = file->position();
        if (whence == SEEK_END) base = file->Size();
        return file->Seek(base + offset) ? file->position() : static_cast<toff_t>(-1);
    }
    static int Close(thandle_t) { return 0; }  // the file's owner closes it
    static toff_t Size(thandle_t handle) { return Of(handle)->Size(); }
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}

    static TIFF* Open(File& file, TIFFOpenOptions* options) {
        // "l": little-endian ("II") file. "B": bits fill each byte from the most significant
        // end, the default FillOrder that every reader assumes; libtiff 4.5's host order ("H")
        // is LSB-first on x86 and would store every byte bit-reversed without saying so.
        return TIFFClientOpenExt("target", "wlB", &file, Read, Write, Seek, Close, Size, Map, Unmap,
                                 options);
    }
};

// The compression tags; COMPRESSION_NONE unless asked otherwise.
bool SetCompressionTags(TIFF* tif, TiffCompression compression, int jpegQuality, bool rgb) {
    if (compression == TiffCompression::Jpeg && !rgb) compression = TiffCompression::Deflate;
    switch (compression) {
        case TiffCompression::None:
            return TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        case TiffCompression::Lzw:
        case TiffCompression::Deflate:
            return TIFFSetField(tif, TIFFTAG_COMPRESSION,
                                compression == TiffCompression::Lzw ? COMPRESSION_LZW
                                                                    : COMPRESSION_ADOBE_DEFLATE) &&
                   TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        case TiffCompression::Jpeg:
            break;
    }
    // Set after the photometric interpretation: libtiff's JPEG codec reads it.
    return TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG) &&
           TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR) &&
           TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) &&
           TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpegQuality);
}

bool SetTags(TIFF* tif, const RasterImage& image, int bitsPerPixel, bool greyLevels,
             int orientation, TiffCompression compression, int jpegQuality) {
    const bool grey = bitsPerPixel == 8;
    const bool palette = grey && !greyLevels;
    const bool alpha = image.bitsPerPixel() == 32;
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height())) &&
              TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width())) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL,
                           grey    ? 1
                           : alpha ? 4
                                   : 3) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    if (ok && alpha) {
        const uint16_t kinds[] = {EXTRASAMPLE_UNASSALPHA};
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    if (ok && palette) {
        std::array<uint16_t, 256> ramp{};
        for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint16_t>(i * 256);
        ok = TIFFSetField(tif, TIFFTAG_COLORMAP, ramp.data(), ramp.data(), ramp.data());
    }
    return ok &&
           TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                        palette ? PHOTOMETRIC_PALETTE
                        : grey  ? PHOTOMETRIC_MINISBLACK
                                : PHOTOMETRIC_RGB) &&
           TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation) &&
           SetCompressionTags(tif, compression, jpegQuality, !grey && !alpha) &&
           TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
}

// Alpha-red-green-blue pixels into red-green-blue-alpha, in place.
void AlphaLast(std::uint8_t* row, int width) {
    for (int x = 0; x < width; ++x, row += 4) std::rotate(row, row + 1, row + 4);
}

bool WriteRows(TIFF* tif, const RasterImage& image) {
    const std::size_t scanline =
        static_cast<std::size_t>(std::max<tmsize_t>(TIFFScanlineSize(tif), 0));
    std::vector<std::uint8_t> row(std::max(scanline, image.rowBytes()) + 4, 0);
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(row.data(), image.Row(y), image.rowBytes());
        if (image.bitsPerPixel() == 32) AlphaLast(row.data(), image.width());
        if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
    }
    return TIFFFlush(tif) == 1;
}

// How the pixels are stored.
struct TiffLayout {
    int bitsPerPixel;
    bool greyLevels;  // 8-bit grey as grey levels, not as a palette image
    TiffCompression compression;
    int jpegQuality;
};

// Writes the whole file into file; errors counts libtiff's complaints.
template <typename File>
bool WriteTiff(File& file, const RasterImage& rows, const TiffLayout& layout,
               const PictureMetadata* metadata, TiffErrors& errors) {
    // The pixels are stored as the source held them: the orientation its EXIF block gives
    // (1 once they have been turned upright) says how to show them.
    const int orientation =
        metadata != nullptr ? FindExifOrientation(metadata->exif).value : ORIENTATION_TOPLEFT;
    TiffOptions options(errors);
    TiffHandle tif(TiffProcs<File>::Open(file, options.get()));
    // Closing the handle at the end of the scope writes the directory.
    if (tif == nullptr || !SetTags(tif.get(), rows, layout.bitsPerPixel, layout.greyLevels,
                                   orientation, layout.compression, layout.jpegQuality)) {
        return false;
    }
    if (metadata != nullptr) {
        if (!SetTiffTags(tif.get(), *metadata)) return false;
        if (const ExifResolution resolution = FindExifResolution(metadata->exif);
            resolution.present &&
            (!TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, resolution.x) ||
             !TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, resolution.y) ||
             !TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, resolution.unit))) {
            return false;
        }
    }
    return WriteRows(tif.get(), rows);
}

}  // namespace

bool TiffWriter::Prepare(const std::string& target, const RasterImage& image, int bitsPerPixel) {
    Close();
    if ((bitsPerPixel != 8 && bitsPerPixel != 24) || image.empty()) return false;
    image_ = &image;
    bitsPerPixel_ = bitsPerPixel;
    return file_.Create(target);
}

bool TiffWriter::Encode() {
    if (image_ == nullptr) return false;
    const bool keepAlpha = alpha_ && bitsPerPixel_ == 24 && image_->bitsPerPixel() == 32;
    const RasterImage* rows = keepAlpha ? image_ : AtDepth(*image_, bitsPerPixel_, converted_);
    if (rows == nullptr) return false;
    TiffErrors errors;
    const TiffLayout layout{bitsPerPixel_, greyLevels_, compression_, jpegQuality_};
    if (metadata_ == nullptr || (metadata_->exif.empty() && metadata_->iptc.empty())) {
        return WriteTiff(file_, *rows, layout, metadata_, errors) && errors.count == 0 &&
               file_.Commit();
    }
    // EXIF and IPTC tags are added by Exiv2 to the whole file in memory; should it refuse them,
    // the file goes out without them.
    MemoryFile memory;
    if (!WriteTiff(memory, *rows, layout, metadata_, errors) || errors.count != 0) {
        return false;
    }
    const auto write = [this](const std::uint8_t* bytes, std::size_t size) {
        return file_.Write(bytes, size);
    };
    if (!AddExifAndIptcToTiff(memory.bytes(), *metadata_, write)) {
        file_.Write(memory.bytes().data(), memory.bytes().size());
    }
    return file_.Commit();  // fails when a write did
}

void TiffWriter::Close() {
    file_.Discard();
    converted_.Release();
    image_ = nullptr;
}

}  // namespace varnel
