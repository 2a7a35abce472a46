// MD5 digests, as the tags name their parts by them: the GUID of a JPEG's extended XMP and
// Photoshop's digest of the IPTC records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnel {

std::array<std::uint8_t, 16> Md5(const std::uint8_t* data, std::size_t size);

// The digest as 32 upper-case hexadecimal digits.
std::string Md5Hex(const std::uint8_t* data, std::size_t size);

}  // namespace varnel
