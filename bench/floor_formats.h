// The codec floor's newer formats, each straight through its own library: HEIF/AVIF (libheif),
// WebP (libwebp) and GIF (giflib) in; WebP and AVIF out.
#pragma once

#include <string>

#include "floor_image.h"

// HEIF/HEIC or AVIF: the primary image as 8-bit RGB.
bool ReadHeif(const std::string& path, FloorImage& image);
// WebP (still): RGB.
bool ReadWebp(const std::string& path, FloorImage& image);
// GIF: the first frame through its colour map, RGB.
bool ReadGif(const std::string& path, FloorImage& image);
// Lossy WebP at the quality given (libwebp's defaults otherwise).
bool WriteWebp(const std::string& path, FloorImage& image, int quality);
// AVIF through libheif's AV1 encoder at the quality and speed given.
bool WriteAvif(const std::string& path, FloorImage& image, int quality, int speed);
