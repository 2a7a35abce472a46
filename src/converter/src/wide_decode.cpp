/*
 * Turns a source path into a Picture by offering it to the readers of one fixed table, in table
 * order. The first reader that recognises the file settles the result: if its decoding fails, no
 * later reader gets a turn. The lookups by index read the same table, so a tool that walks them
 * meets the readers in the order used for decoding.
 */
#include <sys/stat.h>

#include <array>
#include <memory>

#include "converter/decode.h"
#include "last_damage.h"
#include "readers/bmp_any_reader.h"
#include "readers/gif_reader.h"
#include "readers/heif_reader.h"
#include "readers/jpeg_reader.h"
#include "readers/pcx_reader.h"
#include "readers/photocd_reader.h"
#include "readers/png_reader.h"
#include "readers/tiff_reader.h"
#include "readers/webp_reader.h"
#include "wide_reader_table.h"

namespace varnel {
namespace {

struct WideReaderEntry {
    const char* name;
    std::unique_ptr<ImageReader> (*make)();
};

template <typename Reader>
std::unique_ptr<ImageReader> Make() {
    return std::make_unique<Reader>();
}

// The JPEG reader in its wider mode: CMYK pictures and the files' tags.
std::unique_ptr<ImageReader> MakeWideJpeg() {
    return std::make_unique<JpegReader>(true);
}

// Readers shared with the windows, under varnel-convert's rules (read_policy.h).
template <typename Reader>
std::unique_ptr<ImageReader> MakeWide() {
    return std::make_unique<Reader>(kWideReadPolicy);
}

// The one table of the wider set and its order.
constexpr std::array<WideReaderEntry, 9> kWideReaders{{
    {"jpeg", &MakeWideJpeg},
    {"bmp", &Make<BmpAnyReader>},
    {"tiff", &MakeWide<TiffReader>},
    {"png", &MakeWide<PngReader>},
    {"pcx", &Make<PcxReader>},
    {"photocd", &Make<PhotoCdReader>},
    {"gif", &Make<GifReader>},
    {"webp", &Make<WebpReader>},
    {"heif", &Make<HeifReader>},
}};

}  // namespace

int WideReaderCount() {
    return static_cast<int>(kWideReaders.size());
}
std::unique_ptr<ImageReader> MakeWideReader(int index) {
    // at() throws std::out_of_range for an index outside the table, a negative one included, as it
    // converts to a huge unsigned value.
    return kWideReaders.at(index).make();
}
const char* WideReaderName(int index) {
    return kWideReaders.at(index).name;
}

ConvertResult DecodeWideFile(const std::string& path, Picture& picture, const DecodeHint& hint) {
    // Everything is reset before the first return, so a caller that reuses picture never sees the
    // pixels, tags or damage of an earlier file after a failure.
    picture.image.Release();
    picture.hasAlpha = false;
    picture.metadata = {};
    picture.damage.clear();
    picture.orientation = 0;
    RecordSourceDamage({});
    struct stat st {};
    // stat follows links, so a link is judged by what it points to; a dangling one counts as no
    // source.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return ConvertNoSource;
    // A FIFO or a device is refused before any reader opens it: reading would wait for a writer.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return ConvertUnreadable;
    for (const WideReaderEntry& entry : kWideReaders) {
        std::unique_ptr<ImageReader> reader = entry.make();
        reader->TakeHint(hint);
        if (!reader->Recognise(path, picture.image)) {
            reader->Close();
            continue;
        }
        if (reader->Decode()) {
            // Both conditions are needed: the pixels must have room for alpha and the reader must
            // say that it means something.
            picture.hasAlpha = picture.image.bitsPerPixel() == 32 && reader->hasAlpha();
            picture.metadata = reader->TakeMetadata();
            picture.damage = reader->damage();
            picture.orientation = reader->orientation();
            RecordSourceDamage(picture.damage);
            return ConvertOk;
        }
        // The file was recognised but is broken, so the half-filled image is dropped and the
        // search ends here.
        reader->Close();
        picture.image.Release();
        return ConvertUnreadable;
    }
    return ConvertUnreadable;
}

}  // namespace varnel
