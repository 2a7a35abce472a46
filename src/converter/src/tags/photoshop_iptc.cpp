/*
 * Walks and builds runs of Photoshop image resources, to get IPTC records out of them and to put
 * them back in. Reading stops at the first resource that is cut short or lacks the 8BIM mark, and
 * keeps what was found up to there. Writing puts the records first and, when asked, a digest
 * computed afresh from them.
 */
#include "tags/photoshop_iptc.h"

#include <cstring>

#include "tags/md5.h"

namespace varnel {
namespace {

constexpr std::uint16_t kIptcResource = 0x0404;
constexpr std::uint16_t kIptcDigestResource = 0x0425;

std::uint32_t BigEndian(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
    return value;
}

void PutResource(std::vector<std::uint8_t>& out, std::uint16_t id, const std::uint8_t* data,
                 std::size_t size) {
    const std::uint8_t header[] = {'8',
                                   'B',
                                   'I',
                                   'M',
                                   static_cast<std::uint8_t>(id >> 8),
                                   static_cast<std::uint8_t>(id),
                                   0,  // empty name, padded to an even length
                                   0,
                                   static_cast<std::uint8_t>(size >> 24),
                                   static_cast<std::uint8_t>(size >> 16),
                                   static_cast<std::uint8_t>(size >> 8),
                                   static_cast<std::uint8_t>(size)};
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), data, data + size);
    // The size field above holds the length without this byte.
    if (size % 2 != 0) out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> IptcOfResources(const std::uint8_t* data, std::size_t size,
                                          bool* digest) {
    std::size_t at = 0;
    std::vector<std::uint8_t> iptc;
    bool found = false;
    // Each resource: "8BIM", id (2), name (a Pascal string padded to even), size (4), data
    // padded to even.
    while (size - at >= 12 && std::memcmp(data + at, "8BIM", 4) == 0) {
        const std::uint32_t id = BigEndian(data + at + 4, 2);
        // The name's length byte counts towards the even length: an empty name takes 2 bytes, a
        // 3-letter one 4 and a 4-letter one 6.
        std::size_t name = data[at + 6] + 1u;
        name += name % 2;
        if (size - at - 6 < name + 4) break;
        const std::size_t start = at + 6 + name + 4;
        const std::uint32_t bytes = BigEndian(data + start - 4, 4);
        // Compared with what is left instead of being added to start, so a huge length cannot wrap
        // round.
        if (size - start < bytes) break;
        if (id == kIptcResource && !found) {
            iptc.assign(data + start, data + start + bytes);
            found = true;
        }
        // The flag is only ever set to true here, so the caller's must start out false. The digest
        // itself is not compared with the records.
        if (id == kIptcDigestResource && digest != nullptr) *digest = true;
        at = start + bytes;
        // The last resource may lack its padding byte; stepping past size would make size - at
        // wrap in the loop's test.
        if (bytes % 2 != 0 && at < size) ++at;
    }
    return iptc;
}

std::vector<std::uint8_t> ResourcesOfIptc(const std::vector<std::uint8_t>& iptc, bool digest) {
    std::vector<std::uint8_t> out;
    PutResource(out, kIptcResource, iptc.data(), iptc.size());
    if (!digest) return out;
    const auto md5 = Md5(iptc.data(), iptc.size());
    PutResource(out, kIptcDigestResource, md5.data(), md5.size());
    return out;
}

bool LooksLikeIptc(const std::uint8_t* data, std::size_t size) {
    return size >= 5 && data[0] == 0x1C;
}

}  // namespace varnel
