// JpegDecoder: the one libjpeg decompressor behind every JPEG decode, with the converter's guards:
// pictures above kMaxPixels are refused after the header, and a progressive file of more than
// kMaxJpegScans scans is refused while its scans are read. libjpeg's error exits come back into
// the step that called the library; no message is printed.
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <memory>
#include <string>

#include "codecs/jpeg_error.h"

namespace varnel {

// Beyond this many scans a progressive file is taken as hostile: each scan costs a pass over the
// whole coefficient buffer.
inline constexpr int kMaxJpegScans = 1000;

// The largest scale denominator (8, 4, 2, else 1) at which libjpeg's output of a width x height
// picture still covers leastWidth x leastHeight.
unsigned JpegScaleCovering(unsigned width, unsigned height, int leastWidth, int leastHeight);

class JpegDecoder {
  public:
    JpegDecoder() = default;
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Reads the header from an open file (stdio source) or from bytes that must outlive the
    // decoder. False for anything but a JPEG picture within the pixel limit.
    bool ReadHeader(std::FILE* file);
    bool ReadHeader(const std::uint8_t* data, std::size_t size);
    // From the next ReadHeader on, keeps the APP1 and APP2 markers (EXIF, XMP, ICC profile) in
    // info().marker_list.
    void KeepTagMarkers() { keepTagMarkers_ = true; }

    // Starts decompression at 1/denominator scale (1, 2, 4 or 8). rgb asks for RGB output also
    // from grey files. dcOnly (progressive files at 1/8 only) reads just the scans that bring every
    // component's DC coefficients, which is all that scale uses. False on a library error.
    bool Start(unsigned denominator, bool rgb, bool dcOnly);
    // Caps the memory libjpeg takes for its own buffers (chiefly a progressive picture's whole
    // coefficient buffer) from the next Start on; a picture that needs more fails over the limit.
    void LimitWorkMemory(long bytes) { workMemoryLimit_ = bytes; }
    // Reads every output row into rowFor(y), which must hold output width x components bytes.
    template <typename RowFor>
    bool ReadRows(RowFor rowFor);

    const jpeg_decompress_struct& info() const { return cinfo_; }
    // True once a step failed on the scan or pixel limit.
    bool overLimit() const { return overLimit_; }
    bool progressive() const;
    // When the rows read so far were filled in where the data was cut short or corrupt: libjpeg's
    // text of its first warning, first letter in lower case ("premature end of JPEG file");
    // otherwise (none, or a warning that leaves the pixels alone) empty.
    std::string damage() const;

  private:
    bool ReadRow(JSAMPROW row);
    bool Create();
    bool WithinPixelLimit();

    // libjpeg's stdio source with a larger buffer: its Huffman decoder takes the fast path only
    // while the buffer holds a few kilobytes more, which the library's own 4 KB rarely does.
    struct FileSource {
        jpeg_source_mgr manager;
        std::FILE* file;
        JOCTET* buffer;
        bool startOfFile;
    };

    jpeg_decompress_struct cinfo_{};
    FileSource source_{};
    std::unique_ptr<JOCTET[]> sourceBuffer_;
    JpegErrorManager error_;
    jpeg_progress_mgr progress_{};
    bool created_ = false;
    bool keepTagMarkers_ = false;
    bool overLimit_ = false;
    long workMemoryLimit_ = 0;  // 0: as much as the picture needs
};

template <typename RowFor>
bool JpegDecoder::ReadRows(RowFor rowFor) {
    while (cinfo_.output_scanline < cinfo_.output_height) {
        if (!ReadRow(rowFor(static_cast<int>(cinfo_.output_scanline)))) return false;
    }
    return true;
}

}  // namespace varnel
