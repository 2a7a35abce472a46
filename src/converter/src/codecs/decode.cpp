/*
 * Decodes a picture from a file or from PCX bytes in memory. DecodeImageFile offers the path to
 * the policy's readers in turn, while DecodePcxMemory runs the PCX steps directly. The damage and
 * failure texts are kept per thread, so they must be read on the thread that decoded.
 */
#include "converter/decode.h"

#include <sys/stat.h>

#include <memory>

#include "codecs/last_damage.h"
#include "codecs/reader_table.h"
#include "codecs/readers/pcx_reader.h"

namespace varnel {
namespace {

thread_local std::string lastDamage;
thread_local std::string lastFailure;  // LastDecodeFailure

}  // namespace

std::string LastSourceDamage() {
    return lastDamage;
}

void RecordSourceDamage(const std::string& damage) {
    lastDamage = damage;
}

std::string LastDecodeFailure() {
    return lastFailure;
}

void RecordDecodeFailure(const std::string& failure) {
    lastFailure = failure;
}

ConvertResult DecodeImageFile(const std::string& path, RasterImage& image) {
    lastDamage.clear();
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return ConvertNoSource;
    // A FIFO or a device is refused before any reader opens it: reading would wait for a writer.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return ConvertUnreadable;
    const ReadPolicy& policy = kWindowsReadPolicy;
    for (int i = 0; i < ReaderCount(policy); ++i) {
        // Table order matters: the first reader to recognise the file settles the result, and if
        // its decode fails no later reader is tried.
        std::unique_ptr<ImageReader> reader = MakeReader(policy, i);
        if (!reader->Recognise(path, image)) {
            reader->Close();
            continue;
        }
        if (reader->Decode()) {
            // Replaces any damage text recorded on this thread during the decode.
            lastDamage = reader->damage();
            return ConvertOk;
        }
        reader->Close();
        image.Release();
        return ConvertUnreadable;
    }
    return ConvertUnreadable;
}

ConvertResult DecodePcxMemory(const std::uint8_t* data, std::size_t size, RasterImage& image) {
    image.Release();
    PcxLayout layout;
    const long long fileSize = static_cast<long long>(size);
    // The size is checked before ParsePcxHeader, so a short buffer is never parsed.
    if (data == nullptr || fileSize < kPcxHeaderBytes || !ParsePcxHeader(data, layout)) {
        return ConvertUnreadable;
    }
    const long long dataBytes = PcxDataBytes(layout, fileSize);
    if (!AllocatePcxImage(layout, dataBytes, image)) return ConvertUnreadable;
    // The palette is found by counting back from the end of the data, not from where the pixel
    // data stops.
    if (layout.bitsPerPixel == 8) SetPcxPalette(data + size - kPcxPaletteBytes, image);
    if (!DecodePcxData(layout, data + kPcxHeaderBytes, static_cast<std::size_t>(dataBytes),
                       image)) {
        // The image is already allocated here, so a failed decode releases it rather than leave a
        // partial picture.
        image.Release();
        return ConvertUnreadable;
    }
    return ConvertOk;
}

}  // namespace varnel
