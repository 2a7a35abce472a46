/*
 * Decodes a picture file by asking the readers of one constant table in turn and committing to the
 * first that recognises it. The count, make and name functions use the same table, so their
 * indexes match that order. Each attempt gets a new reader, so calls share none.
 */
#include "converter/decode.h"

#include <sys/stat.h>

#include <array>

#include "converter/readers/bmp_reader.h"
#include "converter/readers/jpeg_reader.h"
#include "converter/readers/pcx_reader.h"
#include "converter/readers/photocd_reader.h"
#include "converter/readers/png_reader.h"
#include "converter/readers/tiff_reader.h"

namespace varnel {
namespace {

struct ReaderEntry {
    const char* name;
    std::unique_ptr<ImageReader> (*make)();
};

template <typename Reader>
std::unique_ptr<ImageReader> Make() {
    return std::make_unique<Reader>();
}

// The one table of readers and their order.
constexpr std::array<ReaderEntry, 6> kReaders{{
    {"jpeg", &Make<JpegReader>},
    {"bmp", &Make<BmpReader>},
    {"tiff", &Make<TiffReader>},
    {"png", &Make<PngReader>},
    {"pcx", &Make<PcxReader>},
    {"photocd", &Make<PhotoCdReader>},
}};

}  // namespace

int ReaderCount() {
    return static_cast<int>(kReaders.size());
}
std::unique_ptr<ImageReader> MakeReader(int index) {
    // at() throws std::out_of_range outside the table, also for a negative index, which converts
    // to a huge unsigned value.
    return kReaders.at(index).make();
}
const char* ReaderName(int index) {
    return kReaders.at(index).name;
}

ConvertResult DecodeImageFile(const std::string& path, RasterImage& image) {
    struct stat st {};
    // stat follows symbolic links, so a dangling link counts as no source.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return ConvertNoSource;
    for (const ReaderEntry& entry : kReaders) {
        std::unique_ptr<ImageReader> reader = entry.make();
        if (!reader->Recognise(path, image)) {
            reader->Close();
            continue;
        }
        if (reader->Decode()) return ConvertOk;
        reader->Close();
        image.Release();
        return ConvertUnreadable;
    }
    return ConvertUnreadable;
}

}  // namespace varnel
