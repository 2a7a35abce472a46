// The tags a JPEG file holds in its application markers: EXIF (APP1 "Exif\0\0"), XMP (APP1 with
// Adobe's XMP namespace, and a packet's extension over further APP1 markers), the ICC profile
// (APP2 "ICC_PROFILE\0", split over numbered markers) and IPTC (APP13 "Photoshop 3.0\0").
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "converter/picture.h"

namespace varnel {

// Asks the decompressor to keep the APP1, APP2 and APP13 markers whole; before jpeg_read_header.
// May end in libjpeg's error exit.
void SaveTagMarkers(j_decompress_ptr cinfo);

// The tags among the markers kept by SaveTagMarkers. The first EXIF and the first XMP marker are
// taken; the ICC profile only when its pieces are numbered 1..n with one n, each present once. An
// XMP extension that the packet names and whose pieces are all there is merged into the packet.
PictureMetadata CollectJpegMetadata(const jpeg_decompress_struct& cinfo);

// Most profile bytes one APP2 marker holds (65533 less the 14 of "ICC_PROFILE\0", number, count).
inline constexpr std::size_t kIccBytesPerMarker = 65519;

// Whether each tag fits the markers JPEG has for it: EXIF in one APP1 (65533 bytes with its
// prefix), the profile in at most 255 APP2 markers. An XMP packet too large for one APP1 is
// written as a main packet and an extension over as many APP1 markers as it needs.
bool ExifFitsJpeg(const PictureMetadata& metadata);
bool XmpFitsJpeg(const PictureMetadata& metadata);
bool IccFitsJpeg(const PictureMetadata& metadata);
// The IPTC records in one APP13 marker, as Photoshop's resources.
bool IptcFitsJpeg(const PictureMetadata& metadata);

// Writes the tags that fit as markers, after jpeg_start_compress and before the first row.
// May end in libjpeg's error exit; holds no object that needs destroying.
void WriteTagMarkers(j_compress_ptr cinfo, const PictureMetadata& metadata);

}  // namespace varnel
