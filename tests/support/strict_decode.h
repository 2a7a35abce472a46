// A written picture checked as complete: the converter's own readers decode every row of it, and
// for a JPEG, libjpeg met no damage on the way (a cut JPEG decodes with its missing rows filled
// with grey, which passes for a picture unless the decoder's warnings are counted).
// Needs the converter's private headers.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "codecs/jpeg_decoder.h"
#include "converter/decode.h"

struct DecodedSize {
    int width = 0;  // 0 when the file holds no complete picture
    int height = 0;
    bool operator==(const DecodedSize&) const = default;
};

inline DecodedSize StrictDecodedSize(const std::string& path) {
    varnel::RasterImage image;
    if (varnel::DecodeImageFile(path, image) != varnel::ConvertOk) return {};
    const DecodedSize size{image.width(), image.height()};
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) return {};
    unsigned char head[2] = {};
    if (std::fread(head, 1, 2, file.get()) != 2) return {};
    if (head[0] != 0xFF || head[1] != 0xD8) return size;
    std::rewind(file.get());
    varnel::JpegDecoder decoder;
    if (!decoder.ReadHeader(file.get()) || !decoder.Start(1, true, false)) return {};
    std::vector<unsigned char> row(static_cast<std::size_t>(decoder.info().output_width) * 3);
    if (!decoder.ReadRows([&row](int) { return row.data(); })) return {};
    if (decoder.info().err->num_warnings != 0) return {};
    return size;
}
