// The tags a JPEG file holds in its application markers: EXIF (APP1 "Exif\0\0"), XMP (APP1 with
// Adobe's XMP namespace) and the ICC profile (APP2 "ICC_PROFILE\0", split over numbered markers).
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "converter/picture.h"

namespace varnel {

// Asks the decompressor to keep the APP1 and APP2 markers whole; before jpeg_read_header.
// May end in libjpeg's error exit.
void SaveTagMarkers(j_decompress_ptr cinfo);

// The tags among the markers kept by SaveTagMarkers. The first EXIF and the first XMP marker are
// taken; the ICC profile only when its pieces are numbered 1..n with one n, each present once.
PictureMetadata CollectJpegMetadata(const jpeg_decompress_struct& cinfo);

// Most profile bytes one APP2 marker holds (65533 less the 14 of "ICC_PROFILE\0", number, count).
inline constexpr std::size_t kIccBytesPerMarker = 65519;

// Whether each tag fits the markers JPEG has for it: EXIF and XMP in one APP1 each (65533 bytes
// with their prefixes), the profile in at most 255 APP2 markers.
bool ExifFitsJpeg(const PictureMetadata& metadata);
bool XmpFitsJpeg(const PictureMetadata& metadata);
bool IccFitsJpeg(const PictureMetadata& metadata);

// Writes the tags that fit as markers, after jpeg_start_compress and before the first row.
// May end in libjpeg's error exit; holds no object that needs destroying.
void WriteTagMarkers(j_compress_ptr cinfo, const PictureMetadata& metadata);

}  // namespace varnel
