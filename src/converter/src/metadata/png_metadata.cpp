#include "metadata/png_metadata.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace varnel {
namespace {

constexpr char kXmpKey[] = "XML:com.adobe.xmp";

// Largest chunk kept whole in memory while tags are read: far above any real profile or packet,
// far below what a hostile length field could ask for. A larger chunk is skipped unread.
constexpr png_alloc_size_t kMaxTagChunkBytes = 16u << 20;

// The text of an uncompressed iTXt chunk holding the XMP packet: keyword, NUL, compression flag
// and method, language, NUL, translated keyword, NUL, text. Empty for any other chunk.
std::vector<std::uint8_t> XmpOfText(const png_unknown_chunk& chunk) {
    const std::uint8_t* data = chunk.data;
    const std::uint8_t* end = data + chunk.size;
    const std::size_t keyBytes = sizeof kXmpKey;  // with its NUL
    if (chunk.size < keyBytes + 2 || std::memcmp(data, kXmpKey, keyBytes) != 0) return {};
    const std::uint8_t* at = data + keyBytes;
    if (at[0] != 0) return {};  // compressed: the packet's own writers never compress it
    at += 2;
    for (int field = 0; field < 2; ++field) {  // language, translated keyword
        at = static_cast<const std::uint8_t*>(
            std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (at == nullptr) return {};
        ++at;
    }
    return {at, end};
}

}  // namespace

void KeepPngTagChunks(png_structp png) {
    png_set_chunk_malloc_max(png, kMaxTagChunkBytes);
    // Kept as raw chunks: libpng then holds each within the limit above, where its own text and
    // Exif handlers would first take memory for whatever length the chunk claims.
    static constexpr png_byte kTagChunks[] = "iTXt\0eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kTagChunks, sizeof kTagChunks / 5);
}

PictureMetadata CollectPngMetadata(png_structp png, png_infop info) {
    PictureMetadata metadata;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileBytes = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileBytes) != 0 &&
        profile != nullptr) {
        metadata.icc.assign(profile, profile + profileBytes);
    }
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        const png_unknown_chunk& chunk = chunks[i];
        if (chunk.data == nullptr) continue;
        const auto* type = reinterpret_cast<const char*>(chunk.name);
        if (metadata.exif.empty() && std::memcmp(type, "eXIf", 4) == 0) {
            metadata.exif.assign(chunk.data, chunk.data + chunk.size);
        } else if (metadata.xmp.empty() && std::memcmp(type, "iTXt", 4) == 0) {
            metadata.xmp = XmpOfText(chunk);
        }
    }
    return metadata;
}

std::string PngXmpText(const PictureMetadata& metadata) {
    std::string text(metadata.xmp.begin(), metadata.xmp.end());
    return text.substr(0, text.find('\0'));
}

void SetPngTags(png_structp png, png_infop info, const PictureMetadata& metadata,
                const std::string& xmpText) {
    if (!metadata.exif.empty() && metadata.exif.size() <= PNG_UINT_31_MAX) {
        png_set_eXIf_1(png, info, static_cast<png_uint_32>(metadata.exif.size()),
                       const_cast<png_bytep>(metadata.exif.data()));
    }
    if (!metadata.icc.empty() && metadata.icc.size() <= PNG_UINT_31_MAX) {
        // A profile libpng refuses is a warning here, not the end of the file.
        png_set_benign_errors(png, 1);
        png_set_iCCP(png, info, "icc", PNG_COMPRESSION_TYPE_BASE, metadata.icc.data(),
                     static_cast<png_uint_32>(metadata.icc.size()));
    }
    if (!xmpText.empty()) {
        png_text text{};
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>(kXmpKey);
        text.text = const_cast<png_charp>(xmpText.c_str());
        text.itxt_length = xmpText.size();
        text.lang = const_cast<png_charp>("");
        text.lang_key = const_cast<png_charp>("");
        png_set_text(png, info, &text, 1);
    }
}

}  // namespace varnel
