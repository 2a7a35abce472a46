// The codec floor's picture: one plain buffer of 8-bit rows, 1 or 3 channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FloorImage {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 or 3
    std::vector<std::uint8_t> pixels;
    std::uint8_t* Row(int y) { return pixels.data() + std::size_t(y) * width * channels; }
    void Allocate(int w, int h, int c) {
        width = w;
        height = h;
        channels = c;
        pixels.resize(std::size_t(w) * h * c);
    }
};
