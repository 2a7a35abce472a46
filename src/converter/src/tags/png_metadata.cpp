#include "tags/png_metadata.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "tags/photoshop_iptc.h"
#include "tags/raw_profile.h"

namespace varnel {
namespace {

constexpr char kXmpKey[] = "XML:com.adobe.xmp";

// Largest chunk kept whole in memory while tags are read: far above any real profile or packet,
// far below what a hostile length field could ask for. A larger chunk is skipped unread.
constexpr png_alloc_size_t kMaxTagChunkBytes = 16u << 20;

constexpr std::uint8_t kExifPrefix[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr char kXmpMarkerPrefix[] = "http://ns.adobe.com/xap/1.0/";  // followed by NUL

// An uncompressed iTXt chunk: keyword, NUL, compression flag and method, language, NUL,
// translated keyword, NUL, text. False for a compressed or broken chunk.
bool ReadText(const png_unknown_chunk& chunk, std::string_view& keyword, std::string_view& text) {
    const auto* data = reinterpret_cast<const char*>(chunk.data);
    const char* end = data + chunk.size;
    const char* at = static_cast<const char*>(std::memchr(data, 0, chunk.size));
    if (at == nullptr || end - at < 3) return false;
    keyword = std::string_view(data, static_cast<std::size_t>(at - data));
    if (at[1] != 0) return false;  // compressed: the packet's own writers never compress it
    at += 3;
    for (int field = 0; field < 2; ++field) {  // language, translated keyword
        at = static_cast<const char*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (at == nullptr) return false;
        ++at;
    }
    text = std::string_view(at, static_cast<std::size_t>(end - at));
    return true;
}

// The text of a zlib stream, at most budget bytes of it (the budget is spent by what is
// inflated); false when the stream is broken or longer.
bool Inflate(const std::uint8_t* data, std::size_t size, std::size_t& budget, std::string& text) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    char buffer[16384];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t made = sizeof buffer - stream.avail_out;
        if (made > budget) {
            result = Z_MEM_ERROR;
            budget = 0;
            break;
        }
        budget -= made;
        text.append(buffer, made);
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // the stream ends early
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END;
}

// Most text inflated for one file: a few profiles' worth, however many chunks claim to hold one.
constexpr std::size_t kMaxInflatedBytes = 4 * kMaxTagChunkBytes;

bool ReadAnyText(const png_unknown_chunk& chunk, std::string_view& keyword, std::string_view& text,
                 std::size_t& budget, std::string& inflated) {
    const auto* type = reinterpret_cast<const char*>(chunk.name);
    if (std::memcmp(type, "iTXt", 4) == 0) return ReadText(chunk, keyword, text);
    const bool compressed = std::memcmp(type, "zTXt", 4) == 0;
    if (!compressed && std::memcmp(type, "tEXt", 4) != 0) return false;
    const auto* data = reinterpret_cast<const char*>(chunk.data);
    const char* nul = static_cast<const char*>(std::memchr(data, 0, chunk.size));
    if (nul == nullptr) return false;
    keyword = std::string_view(data, static_cast<std::size_t>(nul - data));
    // Only profiles are read; other texts stay as they are, unread.
    if (keyword.substr(0, kRawProfileKeyword.size()) != kRawProfileKeyword) return false;
    const std::size_t rest = chunk.size - static_cast<std::size_t>(nul + 1 - data);
    if (!compressed) {
        text = std::string_view(nul + 1, rest);
        return true;
    }
    if (rest < 1 || nul[1] != 0 ||
        !Inflate(reinterpret_cast<const std::uint8_t*>(nul + 2), rest - 1, budget, inflated)) {
        return false;
    }
    text = inflated;
    return true;
}

bool StartsWith(const std::vector<std::uint8_t>& bytes, const void* prefix, std::size_t size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), prefix, size) == 0;
}

bool IsTiffBlock(const std::vector<std::uint8_t>& bytes) {
    return StartsWith(bytes, "II*\0", 4) || StartsWith(bytes, "MM\0*", 4);
}

// A "Raw profile type NAME" text fills the tag it holds when no chunk of the tag's own gave it:
// exif and APP1 (EXIF with or without its JPEG prefix, or an APP1 XMP packet), xmp, iptc (the
// records alone or in Photoshop's resources), 8bim (Photoshop's resources), icc and icm.
void TakeRawProfile(std::string_view keyword, std::string_view text, PictureMetadata& metadata) {
    if (keyword.substr(0, kRawProfileKeyword.size()) != kRawProfileKeyword) return;
    std::string name(keyword.substr(kRawProfileKeyword.size()));
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    std::vector<std::uint8_t> bytes;
    if (!ParseRawProfile(text, bytes)) return;
    if (name == "exif" || name == "app1") {
        if (StartsWith(bytes, kExifPrefix, sizeof kExifPrefix)) {
            bytes.erase(bytes.begin(), bytes.begin() + sizeof kExifPrefix);
        } else if (StartsWith(bytes, kXmpMarkerPrefix, sizeof kXmpMarkerPrefix)) {
            bytes.erase(bytes.begin(), bytes.begin() + sizeof kXmpMarkerPrefix);
            if (metadata.xmp.empty()) metadata.xmp = std::move(bytes);
            return;
        }
        if (metadata.exif.empty() && IsTiffBlock(bytes)) metadata.exif = std::move(bytes);
    } else if (name == "xmp") {
        if (metadata.xmp.empty()) metadata.xmp = std::move(bytes);
    } else if (name == "icc" || name == "icm") {
        if (metadata.icc.empty()) metadata.icc = std::move(bytes);
    } else if ((name == "iptc" || name == "8bim") && metadata.iptc.empty()) {
        metadata.iptc = LooksLikeIptc(bytes.data(), bytes.size())
                            ? std::move(bytes)
                            : IptcOfResources(bytes.data(), bytes.size(), &metadata.iptcDigest);
    }
}

}  // namespace

void KeepPngTagChunks(png_structp png) {
    png_set_chunk_malloc_max(png, kMaxTagChunkBytes);
    // Kept as raw chunks: libpng then holds each within the limit above, where its own text and
    // Exif handlers would first take memory for whatever length the chunk claims.
    static constexpr png_byte kTagChunks[] = "iTXt\0eXIf\0tEXt\0zTXt";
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
        std::string_view keyword, text;
        if (metadata.exif.empty() && std::memcmp(type, "eXIf", 4) == 0) {
            metadata.exif.assign(chunk.data, chunk.data + chunk.size);
        } else if (metadata.xmp.empty() && std::memcmp(type, "iTXt", 4) == 0 &&
                   ReadText(chunk, keyword, text) && keyword == kXmpKey) {
            metadata.xmp.assign(text.begin(), text.end());
        }
    }
    // Profiles other tools write as text, in tEXt, zTXt or iTXt chunks.
    std::size_t budget = kMaxInflatedBytes;
    for (int i = 0; i < count; ++i) {
        std::string_view keyword, text;
        std::string inflated;
        if (chunks[i].data != nullptr && ReadAnyText(chunks[i], keyword, text, budget, inflated)) {
            TakeRawProfile(keyword, text, metadata);
        }
    }
    return metadata;
}

PngTexts MakePngTexts(const PictureMetadata& metadata) {
    PngTexts texts;
    texts.xmp.assign(metadata.xmp.begin(), metadata.xmp.end());
    texts.xmp = texts.xmp.substr(0, texts.xmp.find('\0'));
    if (!metadata.iptc.empty())
        texts.iptc = FormatRawProfile("iptc", ResourcesOfIptc(metadata.iptc, metadata.iptcDigest));
    return texts;
}

void SetPngTags(png_structp png, png_infop info, const PictureMetadata& metadata,
                const PngTexts& texts) {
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
    if (!texts.xmp.empty()) {
        png_text text{};
        text.compression = PNG_ITXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>(kXmpKey);
        text.text = const_cast<png_charp>(texts.xmp.c_str());
        text.itxt_length = texts.xmp.size();
        text.lang = const_cast<png_charp>("");
        text.lang_key = const_cast<png_charp>("");
        png_set_text(png, info, &text, 1);
    }
    if (!texts.iptc.empty()) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_zTXt;
        text.key = const_cast<png_charp>("Raw profile type iptc");
        text.text = const_cast<png_charp>(texts.iptc.c_str());
        text.text_length = texts.iptc.size();
        png_set_text(png, info, &text, 1);
    }
}

}  // namespace varnel
