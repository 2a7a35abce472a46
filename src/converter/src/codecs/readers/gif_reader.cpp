#include "codecs/readers/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace varnel {

// Owns giflib's decoder; closing it frees whatever giflib took.
struct GifHandle {
    GifFileType* gif = nullptr;
    ~GifHandle() {
        int error = 0;
        if (gif != nullptr) DGifCloseFile(gif, &error);
    }
};

namespace {

int ReadData(GifFileType* gif, GifByteType* data, int size) {
    return static_cast<int>(std::fread(data, 1, static_cast<std::size_t>(size),
                                       static_cast<std::FILE*>(gif->UserData)));
}

// What the records before the first frame say about it, and the tags they hold.
struct FrameStart {
    int transparent = NO_TRANSPARENT_COLOR;
    PictureMetadata metadata;
};

// Largest tag kept from an application extension; a larger one is read past and dropped.
constexpr std::size_t kMaxTagBytes = 16u << 20;

// The application extensions that hold tags: the XMP packet written raw, so that each of its
// bytes in turn reads as a sub-block length (with a trailer that brings a reader of sub-blocks
// back to the end), and the ICC profile in ordinary sub-blocks.
enum class TagExtension { None, Xmp, Icc };

TagExtension TagOf(const GifByteType* block) {
    if (block == nullptr || block[0] != 11) return TagExtension::None;
    if (std::memcmp(block + 1, "XMP DataXMP", 11) == 0) return TagExtension::Xmp;
    if (std::memcmp(block + 1, "ICCRGBG1012", 11) == 0) return TagExtension::Icc;
    return TagExtension::None;
}

// Keeps a sub-block of the tag: for XMP the length byte too, as it is a byte of the packet.
void KeepBlock(TagExtension tag, const GifByteType* block, std::vector<std::uint8_t>& into) {
    if (tag == TagExtension::None || block == nullptr || into.size() > kMaxTagBytes) return;
    into.insert(into.end(), block + (tag == TagExtension::Xmp ? 0 : 1), block + 1 + block[0]);
}

void KeepTag(TagExtension tag, std::vector<std::uint8_t>& bytes, PictureMetadata& metadata) {
    if (bytes.size() > kMaxTagBytes) return;
    if (tag == TagExtension::Icc && metadata.icc.empty()) metadata.icc = std::move(bytes);
    if (tag != TagExtension::Xmp || !metadata.xmp.empty()) return;
    // The trailer starts 0x01 0xFF, which UTF-8 text never holds.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0x01 && bytes[i + 1] == 0xFF) {
            bytes.resize(i);
            break;
        }
    }
    metadata.xmp = std::move(bytes);
}

// Reads records up to the first image descriptor, keeping the transparent colour of the last
// graphic control extension and the tags of the application extensions. False on a giflib error
// or an end before any frame.
bool SkipToFrame(GifFileType* gif, FrameStart& start) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
        if (type != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) != GIF_OK) return false;
            start.transparent = control.TransparentColor;
        }
        const TagExtension tag =
            code == APPLICATION_EXT_FUNC_CODE ? TagOf(block) : TagExtension::None;
        std::vector<std::uint8_t> bytes;
        while (block != nullptr) {
            if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
            KeepBlock(tag, block, bytes);
        }
        if (tag != TagExtension::None) KeepTag(tag, bytes, start.metadata);
    }
}

// Stored line k of an interlaced frame of the given height is this frame row.
int InterlacedRow(int k, int height) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows =
            height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (k < rows) return kStart[pass] + k * kStep[pass];
        k -= rows;
    }
    return height;  // not reached for k below height
}

// Writes one frame line into the image row it covers, clipped to the screen.
void PutLine(const GifByteType* line, const GifImageDesc& frame, const ColorMapObject& colours,
             int transparent, RasterImage& image, int y) {
    const int first = frame.Left;
    const int count = std::min(frame.Width, image.width() - first);
    std::uint8_t* out = image.Row(y);
    if (image.bitsPerPixel() == 8) {
        std::memcpy(out + first, line, static_cast<std::size_t>(count));
        return;
    }
    out += 4 * static_cast<std::size_t>(first);
    for (int i = 0; i < count; ++i, out += 4) {
        const int index = line[i];
        if (index == transparent) continue;  // stays transparent black
        out[0] = 255;
        if (index < colours.ColorCount) {
            out[1] = colours.Colors[index].Red;
            out[2] = colours.Colors[index].Green;
            out[3] = colours.Colors[index].Blue;
        }
    }
}

// The colours of a GIF that holds no colour table at all: index i is grey level i.
const ColorMapObject& DefaultColours() {
    static const struct Grey {
        GifColorType colours[256];
        ColorMapObject map;
        Grey() : map{256, 8, false, colours} {
            for (int i = 0; i < 256; ++i) {
                const auto level = static_cast<GifByteType>(i);
                colours[i] = GifColorType{level, level, level};
            }
        }
    } grey;
    return grey.map;
}

bool ReadFrame(GifFileType* gif, const ColorMapObject& colours, int transparent,
               RasterImage& image) {
    const GifImageDesc& frame = gif->Image;
    std::vector<GifByteType> line(static_cast<std::size_t>(frame.Width));
    for (int k = 0; k < frame.Height; ++k) {
        if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return false;
        const int row = frame.Interlace ? InterlacedRow(k, frame.Height) : k;
        const long long y = static_cast<long long>(frame.Top) + row;
        if (frame.Left < image.width() && y < image.height()) {
            PutLine(line.data(), frame, colours, transparent, image, static_cast<int>(y));
        }
    }
    return true;
}

}  // namespace

GifReader::GifReader() = default;
GifReader::~GifReader() = default;

bool GifReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    hasAlpha_ = false;
    metadata_ = {};
    file_ = OpenSource(path);
    if (!file_) return false;
    // Cheap recognition first: only a file with the GIF signature is handed to giflib.
    char signature[6] = {};
    if (std::fread(signature, 1, sizeof signature, file_.get()) != sizeof signature ||
        (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0) ||
        std::fseek(file_.get(), 0, SEEK_SET) != 0) {
        return false;
    }
    int error = 0;
    gif_ = std::make_unique<GifHandle>();
    gif_->gif = DGifOpen(file_.get(), ReadData, &error);
    if (gif_->gif == nullptr) return false;
    image_ = &image;
    return true;
}

bool GifReader::Decode() {
    if (image_ == nullptr) return false;
    GifFileType* gif = gif_->gif;
    FrameStart start;
    // Sizes are checked before any pixel memory is taken: the screen, then the frame.
    bool ok = PixelBytes(gif->SWidth, gif->SHeight, 32) != 0 && SkipToFrame(gif, start) &&
              PixelBytes(gif->Image.Width, gif->Image.Height, 8) != 0;
    const ColorMapObject* colours =
        ok && gif->Image.ColorMap != nullptr ? gif->Image.ColorMap : gif->SColorMap;
    if (colours == nullptr) colours = &DefaultColours();
    ok = ok && colours->ColorCount <= 256;
    if (ok) {
        const GifImageDesc& frame = gif->Image;
        const bool coversScreen = frame.Left == 0 && frame.Top == 0 && frame.Width >= gif->SWidth &&
                                  frame.Height >= gif->SHeight;
        hasAlpha_ = start.transparent != NO_TRANSPARENT_COLOR || !coversScreen;
        ok = image_->Allocate(gif->SWidth, gif->SHeight, hasAlpha_ ? 32 : 8, hasAlpha_ ? 0 : 256);
        for (int i = 0; ok && !hasAlpha_ && i < colours->ColorCount; ++i) {
            const GifColorType& c = colours->Colors[i];
            image_->palette()[i] = PaletteEntry{c.Red, c.Green, c.Blue, 0};
        }
        ok = ok && ReadFrame(gif, *colours, start.transparent, *image_);
    }
    if (ok) metadata_ = std::move(start.metadata);
    Close();
    return ok;
}

void GifReader::Close() {
    gif_.reset();  // before the file giflib reads from
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
