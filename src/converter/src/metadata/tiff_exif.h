// The EXIF and IPTC tags of TIFF files, through Exiv2: a TIFF keeps its EXIF tags in its first
// directory (camera, dates, ...) and in the EXIF and GPS directories it points to, and its IPTC
// records in tag 33723. Neither is one block in the file as in the other formats, so Exiv2 reads
// and writes them tag by tag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/picture.h"

namespace varnel {

// The EXIF tags of the TIFF file at path as a TIFF-structured EXIF block (the first directory's
// tags other than those that lay out the picture, with the EXIF, GPS and interoperability
// directories), and its IPTC records; each left empty when the file has none or Exiv2 cannot
// read it. The Orientation tag is left out: the reader gives the pixels as libtiff turns them.
void ReadTiffExifAndIptc(const std::string& path, std::vector<std::uint8_t>& exif,
                         std::vector<std::uint8_t>& iptc);

// Adds the EXIF block's tags (those that lay out a picture and the Orientation left out: the
// file's own say how it is stored) and the IPTC records to a TIFF file held in memory. False,
// with the bytes unchanged, when Exiv2 refuses.
bool AddExifAndIptcToTiff(std::vector<std::uint8_t>& tiff, const PictureMetadata& metadata);

}  // namespace varnel
