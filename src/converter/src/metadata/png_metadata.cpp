#include "metadata/png_metadata.h"

#include <cstring>

namespace varnel {
namespace {

constexpr char kXmpKey[] = "XML:com.adobe.xmp";

// Largest chunk taken whole into memory while tags are read: far above any real profile or
// packet, far below what a hostile length field could ask for.
constexpr png_alloc_size_t kMaxTagChunkBytes = 16u << 20;

}  // namespace

void KeepPngTagChunks(png_structp png) {
    png_set_chunk_malloc_max(png, kMaxTagChunkBytes);
    static constexpr png_byte kTagChunks[] = "iTXt\0eXIf";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kTagChunks,
                                sizeof kTagChunks / 5);
}

PictureMetadata CollectPngMetadata(png_structp png, png_infop info) {
    PictureMetadata metadata;
    png_bytep exif = nullptr;
    png_uint_32 exifBytes = 0;
    if (png_get_eXIf_1(png, info, &exifBytes, &exif) != 0 && exif != nullptr) {
        metadata.exif.assign(exif, exif + exifBytes);
    }

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileBytes = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileBytes) != 0 &&
        profile != nullptr) {
        metadata.icc.assign(profile, profile + profileBytes);
    }

    png_textp texts = nullptr;
    const int count = png_get_text(png, info, &texts, nullptr);
    for (int i = 0; i < count; ++i) {
        if (texts[i].compression < PNG_ITXT_COMPRESSION_NONE || texts[i].key == nullptr ||
            std::strcmp(texts[i].key, kXmpKey) != 0 || texts[i].text == nullptr) {
            continue;
        }
        const auto* text = reinterpret_cast<const std::uint8_t*>(texts[i].text);
        metadata.xmp.assign(text, text + texts[i].itxt_length);
        break;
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
