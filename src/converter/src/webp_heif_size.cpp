#include "webp_heif_size.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "readers/heif_signature.h"
#include "readers/source_file.h"

namespace varnel {
namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

std::uint32_t Le24(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

// A meta box larger than this is not looked into (a picture's holds a few kilobytes).
constexpr std::uint64_t kMaxMetaBytes = 16 << 20;

// One box of an ISO media file: its type and where its payload lies.
struct Box {
    char type[4] = {};
    std::uint64_t payload = 0;  // offset of the payload
    std::uint64_t end = 0;      // offset just past the box
};

// The box whose header starts at `at` in bytes [0, limit), or nothing when it does not fit.
std::optional<Box> BoxAt(const std::uint8_t* bytes, std::uint64_t at, std::uint64_t limit) {
    if (limit < 8 || at > limit - 8) return std::nullopt;
    Box box;
    std::memcpy(box.type, bytes + at + 4, 4);
    std::uint64_t size = Be32(bytes + at);
    box.payload = at + 8;
    if (size == 1) {
        if (at > limit - 16) return std::nullopt;
        size = (std::uint64_t{Be32(bytes + at + 8)} << 32) | Be32(bytes + at + 12);
        box.payload = at + 16;
    } else if (size == 0) {
        size = limit - at;
    }
    if (size < box.payload - at || size > limit - at) return std::nullopt;
    box.end = at + size;
    return box;
}

// The child of type `type` among the boxes in [from, to).
std::optional<Box> Child(const std::vector<std::uint8_t>& bytes, std::uint64_t from,
                         std::uint64_t to, const char* type) {
    for (std::uint64_t at = from; at < to;) {
        const std::optional<Box> box = BoxAt(bytes.data(), at, to);
        if (!box) return std::nullopt;
        if (std::memcmp(box->type, type, 4) == 0) return box;
        at = box->end;
    }
    return std::nullopt;
}

// The meta box's payload, found among the top-level boxes of the file.
std::optional<std::vector<std::uint8_t>> MetaPayload(std::FILE* file) {
    std::uint64_t at = 0;
    for (int boxes = 0; boxes < 1000; ++boxes) {
        std::uint8_t header[16];
        if (at > static_cast<std::uint64_t>(LONG_MAX) ||
            !ReadAt(file, static_cast<long long>(at), header, sizeof header)) {
            return std::nullopt;
        }
        if (Be32(header) == 0) return std::nullopt;  // the last box, running to the file's end
        const std::optional<Box> box = BoxAt(header, 0, UINT64_MAX);
        if (!box) return std::nullopt;
        if (std::memcmp(box->type, "meta", 4) == 0) {
            const std::uint64_t size = box->end - box->payload;
            if (size > kMaxMetaBytes) return std::nullopt;
            std::vector<std::uint8_t> payload(static_cast<std::size_t>(size));
            if (!ReadAt(file, static_cast<long long>(at + box->payload), payload.data(),
                        payload.size())) {
                return std::nullopt;
            }
            return payload;
        }
        at += box->end;
    }
    return std::nullopt;
}

// The extents of the "ispe" properties of a meta box's payload, or nothing when it has none.
std::optional<HeifExtents> IspeExtents(const std::vector<std::uint8_t>& meta) {
    if (meta.size() < 4) return std::nullopt;
    const std::uint64_t end = meta.size();
    const std::optional<Box> iprp = Child(meta, 4, end, "iprp");  // after version and flags
    const std::optional<Box> ipco =
        iprp ? Child(meta, iprp->payload, iprp->end, "ipco") : std::nullopt;
    if (!ipco) return std::nullopt;
    HeifExtents extents;
    for (std::uint64_t at = ipco->payload; at < ipco->end;) {
        const std::optional<Box> box = BoxAt(meta.data(), at, ipco->end);
        if (!box) break;
        if (std::memcmp(box->type, "ispe", 4) == 0 && box->end - box->payload >= 12) {
            const std::uint8_t* p = meta.data() + box->payload + 4;  // after version and flags
            const PictureSize extent{Be32(p), Be32(p + 4)};
            if (std::uint64_t{extent.width} * extent.height >
                std::uint64_t{extents.largest.width} * extents.largest.height) {
                extents.largest = extent;
            }
            extents.widest = std::max(extents.widest, extent.width);
            extents.tallest = std::max(extents.tallest, extent.height);
        }
        at = box->end;
    }
    if (extents.largest.width == 0 || extents.largest.height == 0) return std::nullopt;
    return extents;
}

}  // namespace

std::optional<PictureSize> WebpSize(const std::uint8_t* h, std::size_t size) {
    if (size < 30 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WEBP", 4) != 0) {
        return std::nullopt;
    }
    if (std::memcmp(h + 12, "VP8X", 4) == 0) return PictureSize{Le24(h + 24) + 1, Le24(h + 27) + 1};
    if (std::memcmp(h + 12, "VP8L", 4) == 0 && h[20] == 0x2F) {
        const std::uint32_t bits = Le32(h + 21);
        return PictureSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    if (std::memcmp(h + 12, "VP8 ", 4) == 0 && h[23] == 0x9D && h[24] == 0x01 && h[25] == 0x2A) {
        return PictureSize{Le16(h + 26) & 0x3FFFu, Le16(h + 28) & 0x3FFFu};
    }
    return std::nullopt;
}

std::optional<HeifExtents> HeifItemExtents(const std::uint8_t* file, std::size_t size) {
    for (std::uint64_t at = 0; at < size;) {
        const std::optional<Box> box = BoxAt(file, at, size);
        if (!box) return std::nullopt;
        if (std::memcmp(box->type, "meta", 4) == 0) {
            return IspeExtents(std::vector<std::uint8_t>(file + box->payload, file + box->end));
        }
        at = box->end;
    }
    return std::nullopt;
}

std::optional<PictureSize> HeifSize(std::FILE* file, const std::uint8_t* head, std::size_t size) {
    if (!IsHeifFileType(head, size)) return std::nullopt;
    const std::optional<std::vector<std::uint8_t>> meta = MetaPayload(file);
    if (!meta) return std::nullopt;
    const std::optional<HeifExtents> extents = IspeExtents(*meta);
    if (!extents) return std::nullopt;
    return extents->largest;
}

}  // namespace varnel
