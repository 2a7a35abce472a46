// PcxReader: run-length encoded PCX of 1 plane x 8 bits (one byte per pixel after a line is
// decoded, 256-entry palette at the end of the file) or 3 planes x 8 bits (red, green and blue
// planes). Other layouts (8 planes x 1 bit, 4 x 2, ...) are not recognised.
// A file whose data runs out before the last line is complete is refused, as is one whose bytes
// per line cannot hold its width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codecs/image_reader.h"
#include "codecs/readers/source_file.h"

namespace varnel {

// Decodes one line of `length` bytes from the run-length data at in (which it advances, never
// beyond end). A run never carries over into the next line: its count is cut to the bytes the line
// still misses. Returns false when the data runs out before the line is complete.
bool DecodePcxLine(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t* line,
                   std::size_t length);

// Turns one decoded line into an image row: 8 bits copies the first width bytes; 24 bits takes
// pixel x from red[x], green[x], blue[x] of three planes of bytesPerLine bytes each.
void PcxLineToRow(const std::uint8_t* line, int bitsPerPixel, int width, int bytesPerLine,
                  std::uint8_t* row);

inline constexpr long long kPcxHeaderBytes = 128;
inline constexpr long long kPcxPaletteBytes = 768;

// What the header tells: 8 bits (1 plane) or 24 bits (3 planes), each plane of 8 bits.
struct PcxLayout {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 8 or 24
    int planes = 0;
    int bytesPerLine = 0;  // per plane
};

// Parses the 128-byte header; false when it is not a PCX layout this reader decodes.
bool ParsePcxHeader(const std::uint8_t* header, PcxLayout& layout);
// Bytes of run-length data in a file of fileSize bytes: between the header and the palette.
long long PcxDataBytes(const PcxLayout& layout, long long fileSize);
// Allocates the image (a 256-entry palette at 8 bits), refusing first what cannot decode: lines
// too short for their rows, or dataBytes too few to fill every line even with the longest runs.
bool AllocatePcxImage(const PcxLayout& layout, long long dataBytes, RasterImage& image);
// Sets the 256 palette entries from 768 bytes of red, green, blue.
void SetPcxPalette(const std::uint8_t* entries, RasterImage& image);
// Decodes the run-length data into the allocated image; false when it runs out.
bool DecodePcxData(const PcxLayout& layout, const std::uint8_t* data, std::size_t size,
                   RasterImage& image);

class PcxReader : public ImageReader {
  public:
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    void Close() override;

  private:
    bool ReadPalette();

    UniqueFile file_;
    RasterImage* image_ = nullptr;
    long long fileSize_ = 0;
    PcxLayout layout_;
};

}  // namespace varnel
