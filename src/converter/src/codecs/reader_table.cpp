/*
 * Maps each image format to its signature test, header step and reader factory through one
 * constant table indexed by the format's number. ReaderAt turns a position in the caller's policy
 * into a format, ReaderOf turns that format into its entry, and MakeReader calls the entry's
 * factory with the same policy. The signature tests defined here compare got before they touch a
 * byte, so a file too short for a signature does not match.
 */
#include "codecs/reader_table.h"

#include <array>
#include <cstring>

#include "codecs/readers/bmp_any_reader.h"
#include "codecs/readers/bmp_reader.h"
#include "codecs/readers/gif_reader.h"
#include "codecs/readers/heif_reader.h"
#include "codecs/readers/heif_signature.h"
#include "codecs/readers/jpeg_reader.h"
#include "codecs/readers/pcx_reader.h"
#include "codecs/readers/photocd_reader.h"
#include "codecs/readers/png_reader.h"
#include "codecs/readers/tiff_reader.h"
#include "codecs/readers/webp_reader.h"

namespace varnel {
namespace {

bool IsJpeg(const std::uint8_t* h, std::size_t got) {
    return got >= 2 && h[0] == 0xFF && h[1] == 0xD8;
}
bool IsBmp(const std::uint8_t* h, std::size_t got) {
    return got >= 2 && h[0] == 'B' && (h[1] == 'M' || h[1] == 'A');
}
bool IsTiff(const std::uint8_t* h, std::size_t got) {
    // The zero byte belongs to the signature, so memcmp is needed where a string compare would
    // stop early. '*' is 42, classic TIFF, and '+' is 43, BigTIFF, each in both byte orders.
    return got >= 4 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0 ||
                        std::memcmp(h, "II+\0", 4) == 0 || std::memcmp(h, "MM\0+", 4) == 0);
}
bool IsPng(const std::uint8_t* h, std::size_t got) {
    return got >= 8 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0;
}
bool IsPcx(const std::uint8_t* h, std::size_t got) {
    // 0x0A is also a line feed, so a match is weak evidence: text that starts with an empty line
    // passes too.
    return got >= 1 && h[0] == 0x0A;
}
bool NoSignature(const std::uint8_t*, std::size_t) {
    return false;
}
bool IsGif(const std::uint8_t* h, std::size_t got) {
    return got >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0);
}
bool IsWebp(const std::uint8_t* h, std::size_t got) {
    // Bytes 4 to 7 hold the RIFF size, which varies by file, so they are skipped.
    return got >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0;
}

// Readers that read by the policy's rules, and those that have none to follow.
template <typename Reader>
std::unique_ptr<ImageReader> MakeWith(const ReadPolicy& policy) {
    return std::make_unique<Reader>(policy);
}
template <typename Reader>
std::unique_ptr<ImageReader> Make(const ReadPolicy&) {
    return std::make_unique<Reader>();
}
// The windows read 24-bit BMP only.
std::unique_ptr<ImageReader> MakeBmp(const ReadPolicy& policy) {
    if (policy.everyLayout) return std::make_unique<BmpAnyReader>();
    return std::make_unique<BmpReader>();
}

// Entries must stand at their format's number. If one is left out, the array's tail is zeroed, and
// its format number 0 fails the check below at compile time.
constexpr std::array<ReaderEntry, kReaderFormats> kReaders{{
    {"jpeg", ReaderFormat::Jpeg, &IsJpeg, &ReadJpegHeader, &MakeWith<JpegReader>},
    {"bmp", ReaderFormat::Bmp, &IsBmp, &ReadBmpHeader, &MakeBmp},
    {"tiff", ReaderFormat::Tiff, &IsTiff, &ReadTiffHeader, &MakeWith<TiffReader>},
    {"png", ReaderFormat::Png, &IsPng, &ReadPngHeader, &MakeWith<PngReader>},
    {"pcx", ReaderFormat::Pcx, &IsPcx, &ReadPcxHeader, &Make<PcxReader>},
    {"photocd", ReaderFormat::PhotoCd, &NoSignature, &ReadPhotoCdHeader, &Make<PhotoCdReader>},
    {"gif", ReaderFormat::Gif, &IsGif, &ReadGifHeader, &Make<GifReader>},
    {"webp", ReaderFormat::Webp, &IsWebp, &ReadWebpHeader, &Make<WebpReader>},
    {"heif", ReaderFormat::Heif, &IsHeifFileType, &ReadHeifHeader, &Make<HeifReader>},
}};

constexpr bool InFormatOrder() {
    for (std::size_t i = 0; i < kReaders.size(); ++i) {
        if (static_cast<std::size_t>(kReaders[i].format) != i) return false;
    }
    return true;
}
static_assert(InFormatOrder(), "ReaderOf finds an entry by its format's number");

}  // namespace

std::span<const ReaderEntry> AllReaders() {
    return kReaders;
}

const ReaderEntry& ReaderOf(ReaderFormat format) {
    // at() throws std::out_of_range for a number beyond the table.
    return kReaders.at(static_cast<std::size_t>(format));
}

int ReaderCount(const ReadPolicy& policy) {
    return policy.formatCount;
}

const ReaderEntry& ReaderAt(const ReadPolicy& policy, int index) {
    // The index counts in the policy's order, not the table's: a policy that lists PNG first gives
    // the PNG entry for index 0.
    return ReaderOf(policy.formats.at(static_cast<std::size_t>(index)));
}

std::unique_ptr<ImageReader> MakeReader(const ReadPolicy& policy, int index) {
    return ReaderAt(policy, index).make(policy);
}

}  // namespace varnel
