/*
 * Moves tags between a JPEG's application markers and PictureMetadata. For reading, SaveTagMarkers
 * has to run before the header is read, as CollectJpegMetadata finds only what libjpeg then kept
 * in its marker list; it tells the kinds apart by marker code and prefix and joins tags split over
 * several markers. For writing, WriteTagMarkers puts the prefixes back and splits XMP packets and
 * profiles too large for one marker. A tag that does not fit is left out without a report, so a
 * caller that wants to know asks the FitsJpeg functions.
 */
#include "tags/jpeg_markers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "tags/photoshop_iptc.h"
#include "tags/xmp_packet.h"

namespace varnel {
namespace {

constexpr unsigned kMaxMarkerData = 65533;  // a marker's length field counts itself too

constexpr char kExifPrefix[] = "Exif\0";  // 6 bytes with the final NUL
constexpr std::size_t kExifPrefixBytes = 6;
constexpr char kXmpPrefix[] = "http://ns.adobe.com/xap/1.0/";  // followed by NUL
constexpr std::size_t kXmpPrefixBytes = sizeof kXmpPrefix;     // 29 with the NUL
constexpr char kIccPrefix[] = "ICC_PROFILE";                   // followed by NUL
constexpr std::size_t kIccPrefixBytes = sizeof kIccPrefix;     // 12 with the NUL
constexpr std::size_t kIccHeaderBytes = kIccPrefixBytes + 2;   // then number and count
constexpr int kMaxIccMarkers = 255;
constexpr char kExtensionPrefix[] = "http://ns.adobe.com/xmp/extension/";  // followed by NUL
constexpr std::size_t kExtensionPrefixBytes = sizeof kExtensionPrefix;     // 35 with the NUL
constexpr std::size_t kGuidBytes = 32;
// Prefix, GUID, the extension's full length and this piece's offset (4 bytes each, big-endian).
constexpr std::size_t kExtensionHeaderBytes = kExtensionPrefixBytes + kGuidBytes + 8;
constexpr std::size_t kExtensionBytesPerMarker = kMaxMarkerData - kExtensionHeaderBytes;
constexpr char kPhotoshopPrefix[] = "Photoshop 3.0";                    // followed by NUL
constexpr std::size_t kPhotoshopPrefixBytes = sizeof kPhotoshopPrefix;  // 14 with the NUL

// The length is tested first, so memcmp does not read past a short marker, and a caller may skip
// the prefix without a further test.
bool StartsWith(const jpeg_marker_struct& marker, const char* prefix, std::size_t bytes) {
    return marker.data_length >= bytes && std::memcmp(marker.data, prefix, bytes) == 0;
}

void TakeAfter(const jpeg_marker_struct& marker, std::size_t prefix,
               std::vector<std::uint8_t>& into) {
    into.assign(marker.data + prefix, marker.data + marker.data_length);
}

// The profile's pieces in order, or nothing when any is missing, repeated or numbered apart.
std::vector<std::uint8_t> AssembleIcc(const jpeg_decompress_struct& cinfo) {
    // Indexed by the piece's own number, 1 to 255, so the markers may come in any order; slot 0
    // stays unused.
    const jpeg_marker_struct* pieces[kMaxIccMarkers + 1] = {};
    int count = 0;
    for (const jpeg_marker_struct* m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || !StartsWith(*m, kIccPrefix, kIccPrefixBytes) ||
            m->data_length < kIccHeaderBytes) {
            continue;
        }
        const int number = m->data[kIccPrefixBytes];
        const int total = m->data[kIccPrefixBytes + 1];
        // count is 0 until the first piece sets it; from then on the totals must agree. As total
        // is a single byte, number stays within 1..255, the bounds of pieces.
        if (total == 0 || number == 0 || number > total || (count != 0 && total != count) ||
            pieces[number] != nullptr) {
            return {};
        }
        count = total;
        pieces[number] = m;
    }
    std::vector<std::uint8_t> icc;
    for (int i = 1; i <= count; ++i) {
        if (pieces[i] == nullptr) return {};
        icc.insert(icc.end(), pieces[i]->data + kIccHeaderBytes,
                   pieces[i]->data + pieces[i]->data_length);
    }
    return icc;
}

std::uint32_t BigEndian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

// The extension the packet names, from its pieces: each piece's GUID must be the one named, and
// the pieces must cover the full length once, without gaps. Empty otherwise.
std::vector<std::uint8_t> AssembleExtension(const jpeg_decompress_struct& cinfo,
                                            const std::string& guid) {
    struct Piece {
        std::uint32_t offset;
        const std::uint8_t* data;
        std::size_t bytes;
    };
    std::vector<Piece> pieces;
    std::uint32_t full = 0;
    for (const jpeg_marker_struct* m = cinfo.marker_list; m != nullptr; m = m->next) {
        // The comparison reads 32 characters of guid, so the caller must pass one of that length.
        // Pieces with another GUID are passed over and do not spoil the result.
        if (m->marker != JPEG_APP0 + 1 ||
            !StartsWith(*m, kExtensionPrefix, kExtensionPrefixBytes) ||
            m->data_length < kExtensionHeaderBytes ||
            std::memcmp(m->data + kExtensionPrefixBytes, guid.data(), kGuidBytes) != 0) {
            continue;
        }
        const std::uint8_t* header = m->data + kExtensionPrefixBytes + kGuidBytes;
        const std::uint32_t length = BigEndian32(header);
        if (!pieces.empty() && length != full) return {};
        full = length;
        pieces.push_back({BigEndian32(header + 4), m->data + kExtensionHeaderBytes,
                          m->data_length - kExtensionHeaderBytes});
    }
    // The markers need not stand in offset order, and the check for gaps below relies on it.
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.offset < b.offset; });
    std::vector<std::uint8_t> extension;
    for (const Piece& piece : pieces) {
        // Each piece must begin where the one before ended: after a first piece of 65458 bytes the
        // next offset must be 65458. The extension does not grow past full, so the subtraction
        // cannot wrap.
        if (piece.offset != extension.size() || full - extension.size() < piece.bytes) return {};
        extension.insert(extension.end(), piece.data, piece.data + piece.bytes);
    }
    if (extension.size() != full) return {};
    return extension;
}

// The IPTC records of the Photoshop resources, which may run on over several APP13 markers.
std::vector<std::uint8_t> CollectIptc(const jpeg_decompress_struct& cinfo, bool& digest) {
    std::vector<std::uint8_t> resources;
    for (const jpeg_marker_struct* m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker == JPEG_APP0 + 13 &&
            StartsWith(*m, kPhotoshopPrefix, kPhotoshopPrefixBytes)) {
            // Joined without their prefixes before any parsing, so that a resource cut in two by a
            // marker's end is whole again.
            resources.insert(resources.end(), m->data + kPhotoshopPrefixBytes,
                             m->data + m->data_length);
        }
    }
    return IptcOfResources(resources.data(), resources.size(), &digest);
}

// prefixBytes + bytes must be at most 65533: libjpeg adds the two bytes of the length field itself
// and ends in its error exit on more.
void WriteMarker(j_compress_ptr cinfo, int code, const char* prefix, std::size_t prefixBytes,
                 const std::uint8_t* data, std::size_t bytes) {
    jpeg_write_m_header(cinfo, code, static_cast<unsigned>(prefixBytes + bytes));
    for (std::size_t i = 0; i < prefixBytes; ++i) {
        jpeg_write_m_byte(cinfo, static_cast<unsigned char>(prefix[i]));
    }
    for (std::size_t i = 0; i < bytes; ++i) jpeg_write_m_byte(cinfo, data[i]);
}

// The main packet in one APP1 marker, then the extension in pieces of at most 65458 bytes.
void WriteExtendedXmp(j_compress_ptr cinfo, const SplitXmp& split) {
    WriteMarker(cinfo, JPEG_APP0 + 1, kXmpPrefix, kXmpPrefixBytes, split.main.data(),
                split.main.size());
    const std::size_t full = split.extension.size();
    for (std::size_t start = 0; start < full; start += kExtensionBytesPerMarker) {
        const std::size_t bytes = std::min(full - start, kExtensionBytesPerMarker);
        char header[kExtensionHeaderBytes];
        std::memcpy(header, kExtensionPrefix, kExtensionPrefixBytes);
        std::memcpy(header + kExtensionPrefixBytes, split.guid.data(), kGuidBytes);
        // Both numbers go out high byte first. An extension of 100000 bytes makes two pieces,
        // 65458 bytes at offset 0 and 34542 at offset 65458, the latter written as 00 00 FF B2.
        for (int i = 0; i < 4; ++i) {
            header[kExtensionPrefixBytes + kGuidBytes + i] =
                static_cast<char>(full >> (24 - 8 * i));
            header[kExtensionPrefixBytes + kGuidBytes + 4 + i] =
                static_cast<char>(start >> (24 - 8 * i));
        }
        WriteMarker(cinfo, JPEG_APP0 + 1, header, kExtensionHeaderBytes,
                    split.extension.data() + start, bytes);
    }
}

}  // namespace

void SaveTagMarkers(j_decompress_ptr cinfo) {
    // 0xFFFF is more than a marker can hold, so none is cut short. Unless asked, libjpeg skips
    // these markers and they do not reach its marker list.
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 13, 0xFFFF);
}

PictureMetadata CollectJpegMetadata(const jpeg_decompress_struct& cinfo) {
    PictureMetadata metadata;
    for (const jpeg_marker_struct* m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        // EXIF and XMP share APP1, so the prefix decides; the extension's pieces have a different
        // one and match neither. A marker with nothing after its prefix leaves the tag empty, and
        // a later one can still fill it.
        if (metadata.exif.empty() && StartsWith(*m, kExifPrefix, kExifPrefixBytes)) {
            TakeAfter(*m, kExifPrefixBytes, metadata.exif);
        } else if (metadata.xmp.empty() && StartsWith(*m, kXmpPrefix, kXmpPrefixBytes)) {
            TakeAfter(*m, kXmpPrefixBytes, metadata.xmp);
        }
    }
    // Done after the loop, as the main packet must be known before its extension can be picked out
    // by GUID. The length test keeps AssembleExtension's comparison within the string. An
    // incomplete extension leaves the main packet as it is.
    if (const std::string guid = ExtendedXmpGuid(metadata.xmp); guid.size() == kGuidBytes) {
        const std::vector<std::uint8_t> extension = AssembleExtension(cinfo, guid);
        if (!extension.empty()) MergeExtendedXmp(metadata.xmp, extension);
    }
    metadata.icc = AssembleIcc(cinfo);
    metadata.iptc = CollectIptc(cinfo, metadata.iptcDigest);
    return metadata;
}

bool ExifFitsJpeg(const PictureMetadata& metadata) {
    return metadata.exif.size() <= kMaxMarkerData - kExifPrefixBytes;
}

// The limit is 65504 bytes. False does not mean the packet is lost, only that WriteTagMarkers has
// to split it.
bool XmpFitsJpeg(const PictureMetadata& metadata) {
    return metadata.xmp.size() <= kMaxMarkerData - kXmpPrefixBytes;
}

// The limit is 65478 bytes. Room for the digest and a padding byte is kept back even when there is
// no digest and the length is even.
bool IptcFitsJpeg(const PictureMetadata& metadata) {
    // The records and their digest as two resources of 12 header bytes each, padded to even.
    return metadata.iptc.size() <= kMaxMarkerData - kPhotoshopPrefixBytes - 2 * 12 - 16 - 1;
}

bool IccFitsJpeg(const PictureMetadata& metadata) {
    // 255 pieces of 65519 bytes come to 16707345 bytes, as the piece number is a single byte.
    return metadata.icc.size() <= kIccBytesPerMarker * kMaxIccMarkers;
}

void WriteTagMarkers(j_compress_ptr cinfo, const PictureMetadata& metadata) {
    if (!metadata.exif.empty() && ExifFitsJpeg(metadata)) {
        WriteMarker(cinfo, JPEG_APP0 + 1, kExifPrefix, kExifPrefixBytes, metadata.exif.data(),
                    metadata.exif.size());
    }
    if (!metadata.xmp.empty() && XmpFitsJpeg(metadata)) {
        WriteMarker(cinfo, JPEG_APP0 + 1, kXmpPrefix, kXmpPrefixBytes, metadata.xmp.data(),
                    metadata.xmp.size());
    } else if (!metadata.xmp.empty() && metadata.xmp.size() <= 0xFFFFFFFFu) {
        // The length and offset fields of the extension's pieces have 32 bits, hence the limit on
        // the packet's size.
        WriteExtendedXmp(cinfo, SplitXmpForJpeg(metadata.xmp));
    }
    if (!metadata.iptc.empty() && IptcFitsJpeg(metadata)) {
        const std::vector<std::uint8_t> resources =
            ResourcesOfIptc(metadata.iptc, metadata.iptcDigest);
        WriteMarker(cinfo, JPEG_APP0 + 13, kPhotoshopPrefix, kPhotoshopPrefixBytes,
                    resources.data(), resources.size());
    }
    if (metadata.icc.empty() || !IccFitsJpeg(metadata)) return;
    // Rounded up: 100000 bytes give (100000 + 65518) / 65519 = 2 pieces, of 65519 and 34481 bytes.
    // IccFitsJpeg has made sure that total is at most 255 and so fits its byte.
    const std::size_t total = (metadata.icc.size() + kIccBytesPerMarker - 1) / kIccBytesPerMarker;
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t start = i * kIccBytesPerMarker;
        const std::size_t bytes = metadata.icc.size() - start < kIccBytesPerMarker
                                      ? metadata.icc.size() - start
                                      : kIccBytesPerMarker;
        char header[kIccHeaderBytes];
        std::memcpy(header, kIccPrefix, kIccPrefixBytes);
        // Pieces are numbered from 1; AssembleIcc refuses a 0.
        header[kIccPrefixBytes] = static_cast<char>(i + 1);
        header[kIccPrefixBytes + 1] = static_cast<char>(total);
        WriteMarker(cinfo, JPEG_APP0 + 2, header, kIccHeaderBytes, metadata.icc.data() + start,
                    bytes);
    }
}

}  // namespace varnel
