// Text steps on XMP packets: the encoding every output needs, and the parts a JPEG splits a large
// packet into (the main packet naming its extension by GUID, the extension holding the rest).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnel {

// Makes a UTF-16 packet (either byte order, with or without a byte order mark) UTF-8, which every
// output's XMP holds; a UTF-8 packet loses a leading byte order mark only. Unpaired surrogates
// become U+FFFD.
void NormaliseXmpEncoding(std::vector<std::uint8_t>& xmp);

// The GUID the packet's xmpNote:HasExtendedXMP names (attribute or element), or empty.
std::string ExtendedXmpGuid(const std::vector<std::uint8_t>& xmp);

// Moves the descriptions of the extension's rdf:RDF into the packet's and drops the packet's
// xmpNote:HasExtendedXMP, which points at the extension. False (packet unchanged) when either
// has no rdf:RDF element.
bool MergeExtendedXmp(std::vector<std::uint8_t>& xmp, const std::vector<std::uint8_t>& extension);

// A packet too large for one JPEG marker as a JPEG holds it: the whole tree without its packet
// wrapper as the extension, named by its MD5 digest, and a main packet that names it.
struct SplitXmp {
    std::string guid;
    std::vector<std::uint8_t> main;
    std::vector<std::uint8_t> extension;
};
SplitXmp SplitXmpForJpeg(const std::vector<std::uint8_t>& xmp);

}  // namespace varnel
