/*
 * Moves EXIF, XMP and ICC data between PictureMetadata and libjpeg's application markers. On
 * reading, SaveTagMarkers has to run first so that the markers are in cinfo.marker_list when
 * CollectJpegMetadata walks it; payloads are known by their prefix, which is stripped. On writing,
 * WriteTagMarkers puts the prefix back and splits the profile into numbered pieces that
 * AssembleIcc can join again. A tag too large for its markers is left out silently, so a caller
 * who must know asks the size checks.
 */
#include "metadata/jpeg_markers.h"

#include <cstdint>
#include <cstring>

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

// The length is tested first so that memcmp does not read past a short marker.
bool StartsWith(const jpeg_marker_struct& marker, const char* prefix, std::size_t bytes) {
    return marker.data_length >= bytes && std::memcmp(marker.data, prefix, bytes) == 0;
}

// The caller has already matched the prefix, so data_length is at least that long and the range
// cannot be reversed.
void TakeAfter(const jpeg_marker_struct& marker, std::size_t prefix,
               std::vector<std::uint8_t>& into) {
    into.assign(marker.data + prefix, marker.data + marker.data_length);
}

// The profile's pieces in order, or nothing when any is missing, repeated or numbered apart.
std::vector<std::uint8_t> AssembleIcc(const jpeg_decompress_struct& cinfo) {
    // Indexed by the piece number itself, with slot 0 unused; a one-byte number cannot pass the
    // end. The pointers refer to data that cinfo holds.
    const jpeg_marker_struct* pieces[kMaxIccMarkers + 1] = {};
    int count = 0;
    for (const jpeg_marker_struct* m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || !StartsWith(*m, kIccPrefix, kIccPrefixBytes) ||
            m->data_length < kIccHeaderBytes) {
            continue;
        }
        const int number = m->data[kIccPrefixBytes];
        const int total = m->data[kIccPrefixBytes + 1];
        // count stays 0 until the first piece, whose total then binds the others. A second piece
        // numbered 2 of 3, or a piece 3 of 4 after 1 of 3, gives up the whole profile.
        if (total == 0 || number == 0 || number > total || (count != 0 && total != count) ||
            pieces[number] != nullptr) {
            return {};
        }
        count = total;
        pieces[number] = m;
    }
    std::vector<std::uint8_t> icc;
    for (int i = 1; i <= count; ++i) {
        // A gap shows as a null slot: with pieces 1 and 3 of 3, number 2 ends the assembly. With
        // no pieces at all the loop does not run and the result is empty.
        if (pieces[i] == nullptr) return {};
        icc.insert(icc.end(), pieces[i]->data + kIccHeaderBytes,
                   pieces[i]->data + pieces[i]->data_length);
    }
    return icc;
}

void WriteMarker(j_compress_ptr cinfo, int code, const char* prefix, std::size_t prefixBytes,
                 const std::uint8_t* data, std::size_t bytes) {
    // The length is declared before the data, so exactly this many bytes must follow, and callers
    // keep the sum within kMaxMarkerData.
    jpeg_write_m_header(cinfo, code, static_cast<unsigned>(prefixBytes + bytes));
    for (std::size_t i = 0; i < prefixBytes; ++i) {
        jpeg_write_m_byte(cinfo, static_cast<unsigned char>(prefix[i]));
    }
    for (std::size_t i = 0; i < bytes; ++i) jpeg_write_m_byte(cinfo, data[i]);
}

}  // namespace

void SaveTagMarkers(j_decompress_ptr cinfo) {
    // 0xFFFF is the largest length a marker can declare, so none is cut short.
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
}

PictureMetadata CollectJpegMetadata(const jpeg_decompress_struct& cinfo) {
    PictureMetadata metadata;
    for (const jpeg_marker_struct* m = cinfo.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        // The emptiness test keeps the first payload; a marker with nothing after its prefix
        // leaves the field open for the next.
        if (metadata.exif.empty() && StartsWith(*m, kExifPrefix, kExifPrefixBytes)) {
            TakeAfter(*m, kExifPrefixBytes, metadata.exif);
        } else if (metadata.xmp.empty() && StartsWith(*m, kXmpPrefix, kXmpPrefixBytes)) {
            TakeAfter(*m, kXmpPrefixBytes, metadata.xmp);
        }
    }
    metadata.icc = AssembleIcc(cinfo);
    return metadata;
}

bool ExifFitsJpeg(const PictureMetadata& metadata) {
    return metadata.exif.size() <= kMaxMarkerData - kExifPrefixBytes;
}

bool XmpFitsJpeg(const PictureMetadata& metadata) {
    return metadata.xmp.size() <= kMaxMarkerData - kXmpPrefixBytes;
}

bool IccFitsJpeg(const PictureMetadata& metadata) {
    // The bound is 65519 * 255 = 16707345 bytes.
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
    }
    if (metadata.icc.empty() || !IccFitsJpeg(metadata)) return;
    // Rounded up, so 65520 bytes take two markers, of 65519 bytes and 1 byte.
    const std::size_t total = (metadata.icc.size() + kIccBytesPerMarker - 1) / kIccBytesPerMarker;
    for (std::size_t i = 0; i < total; ++i) {
        const std::size_t start = i * kIccBytesPerMarker;
        const std::size_t bytes = metadata.icc.size() - start < kIccBytesPerMarker
                                      ? metadata.icc.size() - start
                                      : kIccBytesPerMarker;
        char header[kIccHeaderBytes];
        std::memcpy(header, kIccPrefix, kIccPrefixBytes);
        // Pieces count from 1, and the size check above keeps both numbers within one byte. Where
        // char is signed 200 is held as -56, and WriteMarker's cast to unsigned char turns it back
        // into 200.
        header[kIccPrefixBytes] = static_cast<char>(i + 1);
        header[kIccPrefixBytes + 1] = static_cast<char>(total);
        WriteMarker(cinfo, JPEG_APP0 + 2, header, kIccHeaderBytes, metadata.icc.data() + start,
                    bytes);
    }
}

}  // namespace varnel
