/*
 * Encodes a RasterImage as a TIFF through libtiff, whose file access is routed by the callbacks
 * here to the writer's own TargetFile. Prepare checks the depth and creates the target, Encode
 * sets the tags, writes the rows and commits, and Close discards what is left and forgets the
 * image. Encode needs a successful Prepare before it, and the target is committed only after
 * libtiff has closed its handle without reporting an error.
 */
#include "writers/tiff_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "metadata/tiff_metadata.h"
#include "tiff_support.h"

namespace varnel {
namespace {

// The handle is the &file_ that Encode gives to TIFFClientOpenExt.
TargetFile* File(thandle_t handle) {
    return static_cast<TargetFile*>(handle);
}

// The writer never reads back what it writes (libtiff reads the file it writes only to add a
// directory to one already there, which this writer never does): a read finds nothing.
tmsize_t ReadProc(thandle_t, void*, tmsize_t) {
    return 0;
}

// All or nothing: libtiff gets the full size back or -1, never a partial count.
tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t size) {
    return File(handle)->Write(data, static_cast<std::size_t>(size)) ? size : -1;
}

// toff_t is unsigned, so a backward step arrives as a wrapped value and the addition wraps back:
// position 100 with an offset of -20 gives 80. SEEK_SET keeps base at 0.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    TargetFile* file = File(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR) base = file->position();
    if (whence == SEEK_END) base = file->Size();
    return file->Seek(base + offset) ? file->position() : static_cast<toff_t>(-1);
}

int CloseProc(thandle_t) {
    return 0;
}  // the TargetFile owns the descriptor
toff_t SizeProc(thandle_t handle) {
    return File(handle)->Size();
}
// Zero tells libtiff that the file cannot be mapped, so it stays with the other callbacks.
int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// The compression tags; COMPRESSION_NONE unless asked otherwise.
bool SetCompressionTags(TIFF* tif, TiffCompression compression, int jpegQuality, bool rgb) {
    // The JPEG branch below describes three-channel colour, so grey, palette and alpha pictures
    // are stored with Deflate instead.
    if (compression == TiffCompression::Jpeg && !rgb) compression = TiffCompression::Deflate;
    switch (compression) {
        case TiffCompression::None:
            return TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        case TiffCompression::Lzw:
        case TiffCompression::Deflate:
            // The predictor belongs to the codec: libtiff knows the tag only once the compression
            // is set, so the order of the two calls matters.
            return TIFFSetField(tif, TIFFTAG_COMPRESSION,
                                compression == TiffCompression::Lzw ? COMPRESSION_LZW
                                                                    : COMPRESSION_ADOBE_DEFLATE) &&
                   TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // With the RGB colour mode, WriteRows passes plain RGB rows and the codec converts them to
        // the YCbCr that the file declares.
        case TiffCompression::Jpeg:
            break;
    }
    // Set after the photometric interpretation: libtiff's JPEG codec reads it.
    return TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG) &&
           TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR) &&
           TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) &&
           TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpegQuality);
}

// bitsPerPixel is the depth asked for, while image holds the rows to be written, which may be
// 32-bit when 24 was asked. The strip size comes last because libtiff derives it from the
// dimensions, the samples and the codec already set.
bool SetTags(TIFF* tif, const RasterImage& image, int bitsPerPixel, bool greyLevels,
             TiffCompression compression, int jpegQuality) {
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
        // Unassociated alpha: the colours are declared as not multiplied by it.
        const uint16_t kinds[] = {EXTRASAMPLE_UNASSALPHA};
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    if (ok && palette) {
        std::array<uint16_t, 256> ramp{};
        // TIFF colour maps hold 16-bit values, so the level goes into the high byte: 255 becomes
        // 65280. The same ramp for red, green and blue makes entry i the grey of level i.
        for (int i = 0; i < 256; ++i) ramp[i] = static_cast<uint16_t>(i * 256);
        ok = TIFFSetField(tif, TIFFTAG_COLORMAP, ramp.data(), ramp.data(), ramp.data());
    }
    return ok &&
           TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                        palette ? PHOTOMETRIC_PALETTE
                        : grey  ? PHOTOMETRIC_MINISBLACK
                                : PHOTOMETRIC_RGB) &&
           TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
           SetCompressionTags(tif, compression, jpegQuality, !grey && !alpha) &&
           TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
}

// Alpha-red-green-blue pixels into red-green-blue-alpha, in place.
void AlphaLast(std::uint8_t* row, int width) {
    // Each pixel's four bytes turn left by one: 255, 10, 20, 30 becomes 10, 20, 30, 255.
    for (int x = 0; x < width; ++x, row += 4) std::rotate(row, row + 1, row + 4);
}

bool WriteRows(TIFF* tif, const RasterImage& image) {
    const std::size_t scanline =
        static_cast<std::size_t>(std::max<tmsize_t>(TIFFScanlineSize(tif), 0));
    // The buffer fits the longer of the two lengths, since memcpy fills rowBytes() and libtiff
    // reads a scanline. Rows go through this copy because AlphaLast and libtiff's predictor change
    // the bytes in place, and image must stay as it is.
    std::vector<std::uint8_t> row(std::max(scanline, image.rowBytes()) + 4, 0);
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(row.data(), image.Row(y), image.rowBytes());
        if (image.bitsPerPixel() == 32) AlphaLast(row.data(), image.width());
        if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
    }
    // Pushes out the last buffered strip, so that a failure there is still returned to Encode.
    return TIFFFlush(tif) == 1;
}

}  // namespace

bool TiffWriter::Prepare(const std::string& target, const RasterImage& image, int bitsPerPixel) {
    Close();
    if ((bitsPerPixel != 8 && bitsPerPixel != 24) || image.empty()) return false;
    // Only the address is kept: image must stay alive and unchanged until Encode has returned.
    image_ = &image;
    bitsPerPixel_ = bitsPerPixel;
    return file_.Create(target);
}

bool TiffWriter::Encode() {
    if (image_ == nullptr) return false;
    const bool keepAlpha = alpha_ && bitsPerPixel_ == 24 && image_->bitsPerPixel() == 32;
    // Alpha survives only when it was requested, the depth is 24 and the source has 32 bits; the
    // source is then written directly. Otherwise the rows come from AtDepth, with converted_ as
    // its storage.
    const RasterImage* rows = keepAlpha ? image_ : AtDepth(*image_, bitsPerPixel_, converted_);
    if (rows == nullptr) return false;
    // Declared outside the block so that it outlives the handle: errors raised while closing are
    // counted too, and are seen only through this count.
    TiffErrors errors;
    {
        TiffOptions options(errors);
        // "l": little-endian ("II") file. "B": bits fill each byte from the most significant
        // end, the default FillOrder that every reader assumes; libtiff 4.5's host order ("H")
        // is LSB-first on x86 and would store every byte bit-reversed without saying so.
        TiffHandle tif(TIFFClientOpenExt("target", "wlB", &file_, ReadProc, WriteProc, SeekProc,
                                         CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
        // The tags must be in place before the first row, which fixes the layout. A failure
        // returns without Commit, leaving the unfinished target for Close to discard.
        if (tif == nullptr ||
            !SetTags(tif.get(), *rows, bitsPerPixel_, greyLevels_, compression_, jpegQuality_) ||
            (metadata_ != nullptr && !SetTiffTags(tif.get(), *metadata_)) ||
            !WriteRows(tif.get(), *rows)) {
            return false;
        }
    }  // closing the handle writes the directory
    return errors.count == 0 && file_.Commit();
}

void TiffWriter::Close() {
    file_.Discard();
    converted_.Release();
    // Makes Encode refuse to run until the next Prepare.
    image_ = nullptr;
}

}  // namespace varnel
