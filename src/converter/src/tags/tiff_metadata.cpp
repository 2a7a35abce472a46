#include "tags/tiff_metadata.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "tags/photoshop_iptc.h"

namespace varnel {
namespace {

void Collect(TIFF* tif, ttag_t tag, std::vector<std::uint8_t>& into) {
    std::uint32_t bytes = 0;
    const std::uint8_t* data = nullptr;
    if (TIFFGetField(tif, tag, &bytes, &data) != 0 && data != nullptr && bytes != 0) {
        into.assign(data, data + bytes);
    }
}

bool Set(TIFF* tif, ttag_t tag, const std::vector<std::uint8_t>& data) {
    if (data.empty()) return true;
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    return TIFFSetField(tif, tag, static_cast<std::uint32_t>(data.size()), data.data()) != 0;
}

}  // namespace

PictureMetadata CollectTiffMetadata(TIFF* tif) {
    PictureMetadata metadata;
    Collect(tif, TIFFTAG_ICCPROFILE, metadata.icc);
    Collect(tif, TIFFTAG_XMLPACKET, metadata.xmp);
    std::vector<std::uint8_t> resources;
    Collect(tif, TIFFTAG_PHOTOSHOP, resources);
    metadata.iptc = IptcOfResources(resources.data(), resources.size(), &metadata.iptcDigest);
    return metadata;
}

bool SetTiffTags(TIFF* tif, const PictureMetadata& metadata) {
    // The IPTC records go in with the EXIF tags (exiv2_tags.h), in their own tag: in Photoshop's
    // resources beside their digest, readers would take them for a second set.
    return Set(tif, TIFFTAG_ICCPROFILE, metadata.icc) && Set(tif, TIFFTAG_XMLPACKET, metadata.xmp);
}

}  // namespace varnel
