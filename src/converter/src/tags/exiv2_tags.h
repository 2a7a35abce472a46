// What Exiv2 does for the converter's tags: the EXIF and IPTC tags of TIFF files (a TIFF keeps
// its EXIF tags in its first directory (camera, dates, ...) and in the EXIF and GPS directories it
// points to, and its IPTC records in tag 33723; neither is one block in the file as in the other
// formats, so Exiv2 reads and writes them tag by tag), and an Orientation tag added to an EXIF
// block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "converter/picture.h"

namespace varnel {

// The EXIF tags of the TIFF file at path as a TIFF-structured EXIF block (the first directory's
// tags other than those that lay out the picture, with the EXIF, GPS and interoperability
// directories), and its IPTC records; each left as it was when the file has none or Exiv2 cannot
// read it. The Orientation tag is left out: the reader gives the pixels as libtiff turns them.
void ReadTiffExifAndIptc(const std::string& path, std::vector<std::uint8_t>& exif,
                         std::vector<std::uint8_t>& iptc);

// Adds the EXIF block's tags (those that lay out a picture and the Orientation left out: the
// file's own say how it is stored) and the IPTC records to a TIFF file held in memory, and hands
// the whole result to write (whatever write then makes of it, true). False, with nothing written,
// when Exiv2 refuses.
bool AddExifAndIptcToTiff(const std::vector<std::uint8_t>& tiff, const PictureMetadata& metadata,
                          const std::function<bool(const std::uint8_t*, std::size_t)>& write);

// The resolution tags of an EXIF block's first directory, which Exiv2 counts among those that
// lay out a TIFF's picture and so leaves to the TIFF writer.
struct ExifResolution {
    bool present = false;  // both XResolution and YResolution are there
    double x = 0;
    double y = 0;
    int unit = 2;  // ResolutionUnit: 1 none, 2 inch, 3 centimetre
};
ExifResolution FindExifResolution(const std::vector<std::uint8_t>& exif);

// Takes out of the tags what tells where a picture was taken and whose camera took it, before it
// is shared: the GPS directory, the serial numbers of camera and lens, the camera owner's name and
// the maker's notes (where makers keep serial numbers and owners) from EXIF; the same and the
// places (city, state, country, location shown or created) from XMP; the places from IPTC. Date,
// camera, orientation and the profile stay. A block Exiv2 cannot read is dropped whole, as what
// it holds cannot be told.
void StripPrivateTags(PictureMetadata& metadata);

// The EXIF block with an Orientation tag of the given value (1..8) added to its first directory,
// in the block's byte order. False, with the block unchanged, when Exiv2 cannot read it.
bool AddExifOrientation(std::vector<std::uint8_t>& exif, int value);

}  // namespace varnel
