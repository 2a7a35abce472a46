// IPTC records inside Photoshop's image resources ("8BIM" blocks), as JPEG's APP13 marker
// ("Photoshop 3.0\0" first) and PNG's "Raw profile type iptc" text hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel {

// The data of the first IPTC resource (0x0404) among the resources, each bound checked; empty
// when there is none. digest tells whether a digest resource (0x0425) is among them.
std::vector<std::uint8_t> IptcOfResources(const std::uint8_t* data, std::size_t size,
                                          bool* digest = nullptr);

// The IPTC records as resources: the IPTC resource and, with digest, its MD5 digest (0x0425), as
// Photoshop writes them to tell that the records are current.
std::vector<std::uint8_t> ResourcesOfIptc(const std::vector<std::uint8_t>& iptc, bool digest);

// Whether the bytes start like IPTC records (a 0x1C tag marker).
bool LooksLikeIptc(const std::uint8_t* data, std::size_t size);

}  // namespace varnel
