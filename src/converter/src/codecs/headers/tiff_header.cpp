// TIFF's header step: libtiff opens the file (its first directory) through our read and seek on
// the open file, and the directory's tags tell the rest. Errors and warnings stay silent.
#include <tiffio.h>

#include <climits>
#include <cstdio>

#include "codecs/headers/header_steps.h"
#include "codecs/tiff_support.h"

namespace varnel {
namespace {

// The client handle libtiff passes back to each procedure. It lives in ReadTiffHeader's frame and
// is declared before the TIFF handle, so it is still there when that handle closes.
struct Source {
    std::FILE* file;
    long long size;
};

// A short read returns the smaller count, which leaves it to libtiff to report the missing bytes.
tsize_t ReadProc(thandle_t handle, tdata_t data, tsize_t size) {
    if (size <= 0) return 0;
    auto* source = static_cast<Source*>(handle);
    return static_cast<tsize_t>(std::fread(data, 1, static_cast<std::size_t>(size), source->file));
}

tsize_t WriteProc(thandle_t, tdata_t, tsize_t) {
    return -1;
}

// fseek takes a long, so an offset above LONG_MAX is refused rather than cut to a wrong position.
// All ones in the unsigned toff_t stands for failure.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<Source*>(handle);
    if (offset > static_cast<toff_t>(LONG_MAX)) return static_cast<toff_t>(-1);
    if (std::fseek(source->file, static_cast<long>(offset), whence) != 0) {
        return static_cast<toff_t>(-1);
    }
    const long at = std::ftell(source->file);
    return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

// Reports success without closing anything: the FILE belongs to the caller.
int CloseProc(thandle_t) {
    return 0;
}

toff_t SizeProc(thandle_t handle) {
    return static_cast<toff_t>(static_cast<Source*>(handle)->size);
}

// 0 says that no mapping was made, which leaves UnmapProc nothing to undo.
int MapProc(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void UnmapProc(thandle_t, tdata_t, toff_t) {}

}  // namespace

std::optional<PictureHeader> ReadTiffHeader(std::FILE* file, long long size) {
    if (size < 8 || std::fseek(file, 0, SEEK_SET) != 0) return std::nullopt;
    Source source{file, size};
    TiffErrors errors;
    TiffOptions options(errors);
    // "m": read through ordinary reads, never through a mapping.
    const TiffHandle tif(TIFFClientOpenExt("header", "rm", &source, &ReadProc, &WriteProc,
                                           &SeekProc, &CloseProc, &SizeProc, &MapProc, &UnmapProc,
                                           options.get()));
    if (tif == nullptr) return std::nullopt;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // These two tags have no default, so a directory without either gives no header.
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height) || width < 1 || height < 1) {
        return std::nullopt;
    }
    PictureHeader header;
    header.width = width;
    header.height = height;
    std::uint16_t bits = 1;
    // Without the tag this yields TIFF's default of 1 bit.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    header.bitsPerSample = bits;
    std::uint16_t extraCount = 0;
    std::uint16_t* extraKinds = nullptr;
    // Only the first extra sample counts, and one of unspecified kind is not alpha. The array
    // belongs to libtiff, so it is read while the handle is open.
    if (TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0 &&
        extraKinds != nullptr) {
        header.alpha =
            extraKinds[0] == EXTRASAMPLE_ASSOCALPHA || extraKinds[0] == EXTRASAMPLE_UNASSALPHA;
    }
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ORIENTATION, &orientation);
    // Values outside 1 to 8 count as upright: 6 stays 6, while 0 or 9 becomes 1.
    header.orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    return header;
}

}  // namespace varnel
