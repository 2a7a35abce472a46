// Telling HEIF and AVIF files apart from other ISO media files by their "ftyp" box.
#pragma once

#include <cstddef>
#include <cstdint>

namespace varnel {

// Whether the bytes at the start of a file are an "ftyp" box whose major or compatible brands
// name a HEIF still picture (heic heix heim heis hevc hevx hevm hevs mif1 msf1) or an AVIF
// (avif avis). Looks only at the bytes given; a box cut short is judged by the brands it shows.
bool IsHeifFileType(const std::uint8_t* head, std::size_t size);

}  // namespace varnel
