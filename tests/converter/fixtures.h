// Fixtures for the converter's tests: temporary folders, pictures made in memory and files written
// from them. Everything here is made by the tests themselves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "converter/raster_image.h"

namespace varnel::test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under /tmp, removed with its contents on destruction. Also points TMPDIR at a
// folder of its own (backing) while it lives, so that backing files can be counted.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Names of the folder's entries (not the backing folder), sorted.
    std::vector<std::string> Entries() const;
    // Number of "QORVEMAP*" files in the backing folder.
    int BackingFiles() const;
    const std::string& backingFolder() const { return backing_; }

  private:
    std::string path_;
    std::string backing_;
    std::string savedTmpdir_;
    bool hadTmpdir_ = false;
};

Bytes ReadBytes(const std::string& path);

// Every regular file below folder, by relative path, with its bytes.
std::map<std::string, Bytes> Tree(const std::string& folder);
void WriteBytes(const std::string& path, const Bytes& bytes);
bool Exists(const std::string& path);

// Deterministic test colours: red = 7x + 3y, green = 255 - 5x - y, blue = x * y (all mod 256).
Bytes PatternRgb(int width, int height);
// Pixel bytes of an image, rows concatenated.
Bytes Pixels(const RasterImage& image);
// An image allocated and filled from pixel bytes (and a palette for 8-bit images).
RasterImage MakeImage(int width, int height, int bitsPerPixel, const Bytes& pixels,
                      const std::vector<PaletteEntry>& palette = {});

// PNG built chunk by chunk. samples: one byte per sample (doubled at 16 bits unless lowBytes gives
// the low bytes), rows top-down (packed here for bit depths below 8); chunks: extra chunks (type,
// data) placed after IHDR (tRNS after PLTE, or before it when transparencyFirst).
struct PngFixture {
    int width = 1;
    int height = 1;
    int bitDepth = 8;
    int colourType = 2;
    bool interlaced = false;
    bool transparencyFirst = false;
    Bytes samples;
    Bytes lowBytes;
    Bytes palette;  // red, green, blue triples for colour type 3
    std::vector<std::pair<std::string, Bytes>> chunks;
};
Bytes EncodePng(const PngFixture& layout);
// Chunk types of a PNG file in order.
std::vector<std::string> PngChunkTypes(const Bytes& png);

// BMP of 24 bits from RGB pixels, or with other header fields for refusal cases.
struct BmpFixture {
    int width = 1;
    int height = 1;  // rows; stored top-down when topDown
    bool topDown = false;
    char signature[2] = {'B', 'M'};
    int headerSize = 40;  // 12 gives the OS/2 header
    int bitCount = 24;
    int compression = 0;
    Bytes rgb;  // width x height x 3
};
Bytes EncodeBmp(const BmpFixture& layout);

// PCX with run-length data: 8 bits (pixels are indexes, palette 256 RGB triples) or 24 bits
// (pixels RGB, three planes).
Bytes EncodePcx(int width, int height, int bitsPerPixel, const Bytes& pixels,
                const Bytes& palette = {});

// Photo CD image pack of 1 MiB whose Base image has constant luma y and chroma c1, c2.
Bytes EncodePhotoCd(std::uint8_t y, std::uint8_t c1, std::uint8_t c2, bool signature = true);

// The memory this process takes at its peak: ResetPeakMemory forgets the peak so far (writing 5
// to /proc/self/clear_refs, false when the system does not allow it) and returns the resident
// bytes now; PeakMemory gives the peak resident bytes since (VmHWM). For tests run in a fresh
// process (death tests of the threadsafe style), whose peak is their own.
long long ResetPeakMemory();
long long PeakMemory();

// Writes an 8-bit RGB TIFF of PatternRgb at path with libtiff, in LZW strips of 4 rows, whose
// third strip's data is overwritten with bytes LZW cannot decode: the picture reads in part.
void WriteTiffWithBadStrip(const std::string& path, int width, int height);

// A program (varnel-convert) started in `folder` by the shell with `args`, its standard output a
// pipe read here and its standard error err.log in the folder; killed at the end if still running.
class ConvertChild {
  public:
    ConvertChild(const std::string& program, const std::string& folder, const std::string& args);
    ~ConvertChild();
    ConvertChild(const ConvertChild&) = delete;
    ConvertChild& operator=(const ConvertChild&) = delete;

    bool started() const { return pid_ > 0 && out_ != nullptr; }
    int pid() const { return pid_; }
    // The next line of standard output; empty at its end.
    std::string Line();
    void CloseOutput() { out_.reset(); }
    // The exit status, or -1 when it did not exit (a signal ended it).
    int Wait();

  private:
    int pid_ = -1;
    int status_ = -1;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out_{nullptr, &std::fclose};
};

}  // namespace varnel::test
