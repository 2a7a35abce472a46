#include "codecs/readers/bmp_any_reader.h"

#include <stdio.h>  // fmemopen

#include <algorithm>
#include <new>
#include <vector>

#include "codecs/readers/bmp_lines.h"
#include "codecs/readers/bmp_rle.h"
#include "codecs/readers/jpeg_reader.h"
#include "codecs/readers/png_reader.h"
#include "codecs/readers/whole_file.h"
#include "converter/backing_store.h"

namespace varnel {
namespace {

// The profile a version 5 information header (124 bytes) embeds: colour space type 'MBED', the
// profile's offset from the start of that header and its size, all within the file. Empty when
// there is none, or when it is larger than any real profile.
std::vector<std::uint8_t> EmbeddedProfile(std::FILE* file, const std::vector<std::uint8_t>& head,
                                          long long fileSize) {
    constexpr std::size_t kInfo = 14;
    constexpr std::uint32_t kEmbedded = 0x4D424544;  // 'MBED'
    constexpr std::uint32_t kMaxProfileBytes = 16u << 20;
    const auto le32 = [&head](std::size_t at) {
        return std::uint32_t{head[at]} | std::uint32_t{head[at + 1]} << 8 |
               std::uint32_t{head[at + 2]} << 16 | std::uint32_t{head[at + 3]} << 24;
    };
    if (head.size() < kInfo + 124 || le32(kInfo) != 124 || le32(kInfo + 56) != kEmbedded) return {};
    const long long offset = static_cast<long long>(kInfo) + le32(kInfo + 112);
    const std::uint32_t size = le32(kInfo + 116);
    if (size == 0 || size > kMaxProfileBytes || offset > fileSize || fileSize - offset < size) {
        return {};
    }
    std::vector<std::uint8_t> profile(size);
    if (!ReadAt(file, offset, profile.data(), profile.size())) return {};
    return profile;
}

}  // namespace

bool BmpAnyReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    format_ = {};
    damage_.clear();
    alpha_ = false;
    metadata_ = {};
    file_ = OpenSource(path);
    if (!file_) return false;
    char signature[2] = {};
    if (std::fread(signature, 1, 2, file_.get()) != 2 || signature[0] != 'B' ||
        (signature[1] != 'M' && signature[1] != 'A')) {
        return false;
    }
    fileSize_ = FileSize(file_.get());
    image_ = &image;
    return fileSize_ >= 0;
}

int BmpAnyReader::ImageRow(int storedRow) const {
    return format_.topDown ? storedRow : format_.height - 1 - storedRow;
}

namespace {

// Bytes of one uncompressed row, padded to a multiple of 4.
std::uint64_t StoredRowBytes(const BmpFormat& format) {
    return (static_cast<std::uint64_t>(format.width) * format.bitCount + 31) / 32 * 4;
}

bool RunLengths(const BmpFormat& format) {
    return format.coding == BmpCoding::Rle8 || format.coding == BmpCoding::Rle4 ||
           format.coding == BmpCoding::Rle24;
}

BmpRleCoding RleCoding(BmpCoding coding) {
    if (coding == BmpCoding::Rle4) return BmpRleCoding::Four;
    if (coding == BmpCoding::Rle24) return BmpRleCoding::TwentyFour;
    return BmpRleCoding::Eight;
}

// An embedded file's bytes from memory, as a stream the JPEG and PNG readers read.
UniqueFile OpenMemory(std::vector<std::uint8_t>& bytes) {
    return UniqueFile(::fmemopen(bytes.data(), bytes.size(), "rb"));
}

// Decodes an embedded file with the reader of its format; the image is that reader's.
template <typename Reader>
bool DecodeEmbedded(Reader& reader, UniqueFile file, RasterImage& image, std::string& damage,
                    bool& alpha) {
    if (!file || !reader.RecogniseFile(std::move(file), image) || !reader.Decode()) return false;
    damage = reader.damage();
    alpha = reader.hasAlpha();
    return true;
}

}  // namespace

// Whether the file holds every uncompressed row; run-length data may be of any length.
bool BmpAnyReader::RowsFit() const {
    const auto available = static_cast<std::uint64_t>(fileSize_ - format_.dataOffset);
    return RunLengths(format_) ||
           available / StoredRowBytes(format_) >= static_cast<std::uint64_t>(format_.height);
}

// Uncompressed rows, each padded to a multiple of 4 bytes.
bool BmpAnyReader::ReadRows() {
    const std::uint64_t rowBytes = StoredRowBytes(format_);
    if (std::fseek(file_.get(), static_cast<long>(format_.dataOffset), SEEK_SET) != 0) {
        return false;
    }
    std::vector<std::uint8_t> row(rowBytes);
    for (int i = 0; i < format_.height; ++i) {
        if (std::fread(row.data(), 1, row.size(), file_.get()) != row.size()) return false;
        std::uint8_t* out = image_->Row(ImageRow(i));
        if (format_.bitCount <= 8) {
            BmpIndexes(row.data(), format_.bitCount, format_.width, out);
        } else if (format_.bitCount == 24) {
            BmpBgrToRgb(row.data(), format_.width, out);
        } else {
            BmpFieldsToPixels(row.data(), format_.bitCount, format_.width, format_.fields,
                              format_.alpha, out);
        }
    }
    return true;
}

// Run-length data: everything from the data offset to the end of the file.
bool BmpAnyReader::ReadRunLengths() {
    const auto size = static_cast<std::size_t>(fileSize_ - format_.dataOffset);
    BackingStore data;
    if (size > 0 &&
        (!data.Allocate(size) || !ReadAt(file_.get(), format_.dataOffset, data.data(), size))) {
        return false;
    }
    const BmpRleEnd end =
        DecodeBmpRle(size > 0 ? data.data() : nullptr, size, format_.width, format_.height,
                     RleCoding(format_.coding),
                     [this](int storedRow) { return image_->Row(ImageRow(storedRow)); });
    if (end == BmpRleEnd::EndedEarly) damage_ = "BMP run-length data ends early";
    return true;
}

// A whole JPEG or PNG file from the data offset on: as long as the header says, or to the end of
// the file when it says nothing or more than the file holds.
bool BmpAnyReader::ReadEmbedded() {
    auto size = static_cast<std::uint64_t>(fileSize_ - format_.dataOffset);
    if (format_.dataSize != 0 && format_.dataSize < size) size = format_.dataSize;
    if (size == 0 || size > kMaxWholeSourceBytes) return false;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!ReadAt(file_.get(), format_.dataOffset, bytes.data(), bytes.size())) return false;
    file_.reset();
    if (format_.coding == BmpCoding::Jpeg) {
        JpegReader reader(kWideReadPolicy);
        return DecodeEmbedded(reader, OpenMemory(bytes), *image_, damage_, alpha_);
    }
    PngReader reader(kWideReadPolicy);
    return DecodeEmbedded(reader, OpenMemory(bytes), *image_, damage_, alpha_);
}

bool BmpAnyReader::Decode() {
    if (image_ == nullptr) return false;
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<long long>(fileSize_, kBmpMaxHeadBytes)));
    bool ok = ReadAt(file_.get(), 0, head.data(), head.size()) &&
              ParseBmpFormat(head.data(), head.size(), fileSize_, format_);
    if (ok && format_.embedded()) {
        ok = ReadEmbedded();
        file_.reset();
        image_ = nullptr;
        return ok;
    }
    // Sizes are checked against the limit and the file before any pixel memory is taken.
    ok = ok && PixelBytes(format_.width, format_.height, format_.imageBits()) != 0 && RowsFit() &&
         image_->Allocate(format_.width, format_.height, format_.imageBits(),
                          static_cast<int>(format_.palette.size()));
    if (ok) {
        image_->palette() = format_.palette;
        ok = RunLengths(format_) ? ReadRunLengths() : ReadRows();
        alpha_ = ok && format_.alpha;
    }
    if (ok) metadata_.icc = EmbeddedProfile(file_.get(), head, fileSize_);
    file_.reset();
    image_ = nullptr;
    return ok;
}

void BmpAnyReader::Close() {
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
