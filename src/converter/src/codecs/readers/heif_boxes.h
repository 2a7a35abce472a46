// The boxes of an ISO media file (HEIF, AVIF) held in memory, and big-endian numbers read from
// them, every read held to the bytes there are.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace varnel {

inline std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

constexpr std::uint64_t FourCc(const char (&code)[5]) {
    return (std::uint64_t{static_cast<std::uint8_t>(code[0])} << 24) |
           (std::uint64_t{static_cast<std::uint8_t>(code[1])} << 16) |
           (std::uint64_t{static_cast<std::uint8_t>(code[2])} << 8) |
           static_cast<std::uint8_t>(code[3]);
}

// One box: its type and where its payload lies.
struct Box {
    char type[4] = {};
    std::uint64_t start = 0;    // offset of its header
    std::uint64_t payload = 0;  // offset of the payload
    std::uint64_t end = 0;      // offset just past the box

    bool Is(const char (&code)[5]) const { return std::memcmp(type, code, 4) == 0; }
};

// The box whose header starts at `at` in bytes [0, limit), or nothing when it does not fit.
inline std::optional<Box> BoxAt(const std::uint8_t* bytes, std::uint64_t at, std::uint64_t limit) {
    if (limit < 8 || at > limit - 8) return std::nullopt;
    Box box;
    std::memcpy(box.type, bytes + at + 4, 4);
    box.start = at;
    std::uint64_t size = Be32(bytes + at);
    box.payload = at + 8;
    if (size == 1) {
        if (limit < 16 || at > limit - 16) return std::nullopt;
        size = (std::uint64_t{Be32(bytes + at + 8)} << 32) | Be32(bytes + at + 12);
        box.payload = at + 16;
    } else if (size == 0) {
        size = limit - at;
    }
    if (size < box.payload - at || size > limit - at) return std::nullopt;
    box.end = at + size;
    return box;
}

// The first child of type `type` among the boxes in [from, to) of bytes; nothing when there is
// none or a box before it does not fit.
inline std::optional<Box> ChildBox(const std::uint8_t* bytes, std::uint64_t from, std::uint64_t to,
                                   const char (&type)[5]) {
    for (std::uint64_t at = from; at < to;) {
        const std::optional<Box> box = BoxAt(bytes, at, to);
        if (!box) return std::nullopt;
        if (box->Is(type)) return box;
        at = box->end;
    }
    return std::nullopt;
}

inline std::optional<Box> Child(const std::vector<std::uint8_t>& bytes, std::uint64_t from,
                                std::uint64_t to, const char (&type)[5]) {
    return ChildBox(bytes.data(), from, to, type);
}

// Big-endian numbers of 1 to 8 bytes taken in turn from bytes [at, end) of a buffer.
struct Cursor {
    const std::uint8_t* bytes;
    std::uint64_t at;
    std::uint64_t end;

    bool Take(unsigned size, std::uint64_t& value) {
        if (size > 8 || end - at < size) return false;
        value = 0;
        for (unsigned i = 0; i < size; ++i) value = (value << 8) | bytes[at++];
        return true;
    }
    bool Skip(unsigned size) {
        std::uint64_t ignored = 0;
        return Take(size, ignored);
    }
    std::uint64_t left() const { return end - at; }
};

// Calls visit(id, type, rest) for each entry of an "iinf" box that names its item's type (entries
// of version 2 and 3; the old ones name none), rest reading the bytes after the type (the item's
// name and, for "mime" items, its content type). False when the box's head or an entry cannot be
// read, or visit returns false.
template <typename Visit>
bool ForEachItemEntry(const std::vector<std::uint8_t>& meta, const Box& iinf, Visit&& visit) {
    Cursor head{meta.data(), iinf.payload, iinf.end};
    std::uint64_t version = 0;
    if (!head.Take(1, version) || !head.Skip(3) || !head.Skip(version == 0 ? 2 : 4)) return false;
    for (std::uint64_t at = head.at; at < iinf.end;) {
        const std::optional<Box> box = BoxAt(meta.data(), at, iinf.end);
        if (!box) return false;
        at = box->end;
        if (!box->Is("infe")) continue;
        Cursor entry{meta.data(), box->payload, box->end};
        std::uint64_t entryVersion = 0;
        std::uint64_t id = 0;
        std::uint64_t type = 0;
        if (!entry.Take(1, entryVersion) || !entry.Skip(3)) return false;
        if (entryVersion < 2) continue;
        if (!entry.Take(entryVersion == 2 ? 2 : 4, id) || !entry.Skip(2) || !entry.Take(4, type)) {
            return false;
        }
        if (!visit(id, type, entry)) return false;
    }
    return true;
}

}  // namespace varnel
