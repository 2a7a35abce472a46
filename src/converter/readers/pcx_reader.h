// PcxReader: run-length encoded PCX of 1 plane x 8 bits (one byte per pixel after a line is
// decoded, 256-entry palette at the end of the file) or 3 planes x 8 bits (red, green and blue
// planes). Other layouts (8 planes x 1 bit, 4 x 2, ...) are not recognised.
// A file whose data runs out before the last line is complete is refused, as is one whose bytes
// per line cannot hold its width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/image_reader.h"
#include "converter/readers/source_file.h"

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

class PcxReader : public ImageReader {
  public:
    bool Recognise(const std::string& path, RasterImage& image) override;
    bool Decode() override;
    void Close() override;

  private:
    bool LineHoldsRow() const;
    bool ReadPalette();
    bool DecodeLines(const std::uint8_t* data, std::size_t size);

    UniqueFile file_;
    RasterImage* image_ = nullptr;
    long long fileSize_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;  // planes x bits per plane: 8 or 24
    int planes_ = 0;
    int bytesPerLine_ = 0;
};

}  // namespace varnel
