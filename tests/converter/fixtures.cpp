/*
 * Makes the inputs for the converter's tests and observes what a run does with them. PNG, BMP and
 * PCX files are put together byte by byte in memory, so a test can choose header fields freely;
 * the TIFF is written by libtiff and then damaged on disk. TempDir changes TMPDIR for the whole
 * process and restores it on destruction, so nested objects must end in reverse order.
 * ConvertChild starts a program through the shell and reads its output from a pipe, and the memory
 * functions read the kernel's figures for this process.
 */
#include "fixtures.h"

#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace varnel::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp writes the final name over the X's in place, so the pattern has to be a writable
    // string.
    std::string pattern = "/tmp/varnel-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // A sibling rather than a subfolder, so Entries never lists it.
    backing_ = path_ + "-backing";
    fs::create_directory(backing_);
    const char* old = std::getenv("TMPDIR");
    hadTmpdir_ = old != nullptr;
    // Copied now, since the setenv below may invalidate the pointer from getenv.
    if (hadTmpdir_) savedTmpdir_ = old;
    ::setenv("TMPDIR", backing_.c_str(), 1);
}

TempDir::~TempDir() {
    if (hadTmpdir_) {
        ::setenv("TMPDIR", savedTmpdir_.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    std::error_code ignored;
    // A test may have taken rights away from the folder; without them remove_all could not list or
    // delete its entries. The error_code forms keep failures here from throwing out of the
    // destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
    fs::remove_all(backing_, ignored);
}

std::vector<std::string> TempDir::Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

int TempDir::BackingFiles() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(backing_)) {
        count += entry.path().filename().string().rfind("QORVEMAP", 0) == 0;
    }
    return count;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives empty bytes, not an exception.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
    // symlink_status does not follow links, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(path));
}

Bytes PatternRgb(int width, int height) {
    Bytes rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgb.push_back(static_cast<std::uint8_t>(7 * x + 3 * y));
            rgb.push_back(static_cast<std::uint8_t>(255 - 5 * x - y));
            rgb.push_back(static_cast<std::uint8_t>(x * y));
        }
    }
    return rgb;
}

Bytes Pixels(const RasterImage& image) {
    Bytes bytes;
    for (int y = 0; y < image.height(); ++y) {
        bytes.insert(bytes.end(), image.Row(y), image.Row(y) + image.rowBytes());
    }
    return bytes;
}

RasterImage MakeImage(int width, int height, int bitsPerPixel, const Bytes& pixels,
                      const std::vector<PaletteEntry>& palette) {
    RasterImage image;
    if (!image.Allocate(width, height, bitsPerPixel, static_cast<int>(palette.size()))) {
        throw std::runtime_error("cannot allocate test image");
    }
    for (int y = 0; y < height; ++y) {
        // pixels is read with the image's own row size, so it must hold height * rowBytes() bytes,
        // the layout that Pixels returns.
        std::memcpy(image.Row(y), pixels.data() + y * image.rowBytes(), image.rowBytes());
    }
    image.palette() = palette;
    return image;
}

namespace {

void Put32Be(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutLe(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutChunk(Bytes& png, const std::string& type, const Bytes& data) {
    Put32Be(png, static_cast<std::uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    // The CRC covers the type and the data but not the length, and the length counts the data
    // alone.
    Put32Be(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

int SamplesPerPixel(int colourType) {
    switch (colourType) {
        case 0:
        case 3:
            return 1;
        case 4:
            return 2;
        case 2:
            return 3;
        default:
            return 4;
    }
}

// Appends one filtered (filter 0) row of the given pixel columns, packing samples below 8 bits.
void PutRow(Bytes& raw, const PngFixture& layout, int y, int x0, int dx) {
    const int spp = SamplesPerPixel(layout.colourType);
    raw.push_back(0);
    int bitPos = 0;
    for (int x = x0; x < layout.width; x += dx) {
        for (int s = 0; s < spp; ++s) {
            const std::size_t at = (static_cast<std::size_t>(y) * layout.width + x) * spp + s;
            const std::uint8_t v = layout.samples[at];
            // PNG stores the high byte first. With no lowBytes the branch below writes v twice, so
            // 0x12 becomes 0x1212.
            if (layout.bitDepth == 16 && !layout.lowBytes.empty()) {
                raw.insert(raw.end(), {v, layout.lowBytes[at]});
                continue;
            }
            if (layout.bitDepth >= 8) {
                raw.insert(raw.end(), static_cast<std::size_t>(layout.bitDepth / 8), v);
                continue;
            }
            if (bitPos == 0) raw.push_back(0);
            // Samples fill a byte from its high bits down: at depth 2 the values 1, 2, 3 give 64 +
            // 32 + 12 = 0x6C. A value must fit the bit depth, or it would spill into its
            // neighbour.
            raw.back() |= static_cast<std::uint8_t>(v << (8 - layout.bitDepth - bitPos));
            bitPos = (bitPos + layout.bitDepth) % 8;
        }
    }
}

}  // namespace

Bytes EncodePng(const PngFixture& layout) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32Be(ihdr, static_cast<std::uint32_t>(layout.width));
    Put32Be(ihdr, static_cast<std::uint32_t>(layout.height));
    ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(layout.bitDepth),
                             static_cast<std::uint8_t>(layout.colourType), 0, 0,
                             static_cast<std::uint8_t>(layout.interlaced ? 1 : 0)});
    PutChunk(png, "IHDR", ihdr);
    // tRNS belongs after the palette; every other extra chunk goes before it.
    for (const auto& [type, data] : layout.chunks) {
        if (type != "tRNS" || layout.transparencyFirst) PutChunk(png, type, data);
    }
    if (!layout.palette.empty()) PutChunk(png, "PLTE", layout.palette);
    for (const auto& [type, data] : layout.chunks) {
        if (type == "tRNS" && !layout.transparencyFirst) PutChunk(png, type, data);
    }
    Bytes raw;
    if (!layout.interlaced) {
        for (int y = 0; y < layout.height; ++y) PutRow(raw, layout, y, 0, 1);
    } else {
        // The Adam7 passes, each as first x, first y, x step, y step.
        constexpr int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : kPass) {
            // A pass without columns has no rows in the file, but PutRow would still add a filter
            // byte for each. A picture 1 pixel wide skips the passes that start at x = 4, 2 and 1.
            if (p[0] >= layout.width) continue;
            for (int y = p[1]; y < layout.height; y += p[3]) PutRow(raw, layout, y, p[0], p[2]);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes idat(size);
    compress(idat.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    idat.resize(size);
    PutChunk(png, "IDAT", idat);
    PutChunk(png, "IEND", {});
    return png;
}

std::vector<std::string> PngChunkTypes(const Bytes& png) {
    std::vector<std::string> types;
    // Starts behind the 8-byte signature. The 12 bytes are the length, type and CRC around the
    // data, so an empty chunk still takes 12.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length =
            (std::uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        types.emplace_back(png.begin() + at + 4, png.begin() + at + 8);
        at += 12 + length;
    }
    return types;
}

Bytes EncodeBmp(const BmpFixture& layout) {
    // Rows are padded to a multiple of 4 bytes: width 3 needs 9 and takes 12.
    const std::size_t rowBytes = (static_cast<std::size_t>(layout.width) * 3 + 3) / 4 * 4;
    const std::uint32_t dataOffset = 14 + static_cast<std::uint32_t>(layout.headerSize);
    Bytes bmp = {static_cast<std::uint8_t>(layout.signature[0]),
                 static_cast<std::uint8_t>(layout.signature[1])};
    PutLe(bmp, dataOffset + static_cast<std::uint32_t>(rowBytes * layout.height), 4);
    PutLe(bmp, 0, 4);
    PutLe(bmp, dataOffset, 4);
    PutLe(bmp, static_cast<std::uint32_t>(layout.headerSize), 4);
    if (layout.headerSize == 12) {
        PutLe(bmp, static_cast<std::uint32_t>(layout.width), 2);
        PutLe(bmp, static_cast<std::uint32_t>(layout.height), 2);
        PutLe(bmp, 1, 2);
        PutLe(bmp, static_cast<std::uint32_t>(layout.bitCount), 2);
    } else {
        PutLe(bmp, static_cast<std::uint32_t>(layout.width), 4);
        PutLe(bmp, static_cast<std::uint32_t>(layout.topDown ? -layout.height : layout.height), 4);
        PutLe(bmp, 1, 2);
        PutLe(bmp, static_cast<std::uint32_t>(layout.bitCount), 2);
        PutLe(bmp, static_cast<std::uint32_t>(layout.compression), 4);
        // Zero-fills the header fields not set above: with a 40-byte header 34 bytes are written
        // so far and the pixels start at 54.
        bmp.resize(14 + static_cast<std::size_t>(layout.headerSize), 0);
    }
    for (int i = 0; i < layout.height; ++i) {
        // i counts rows in the file and y rows in the picture; a bottom-up file starts with the
        // last row.
        const int y = layout.topDown ? i : layout.height - 1 - i;
        for (int x = 0; x < layout.width; ++x) {
            const std::uint8_t* p =
                &layout.rgb[(static_cast<std::size_t>(y) * layout.width + x) * 3];
            bmp.insert(bmp.end(), {p[2], p[1], p[0]});
        }
        bmp.resize(bmp.size() + rowBytes - layout.width * 3, 0);
    }
    return bmp;
}

namespace {

// Run-length encodes one line the usual way: runs of up to 63, single bytes below 192 as is.
void PutPcxLine(Bytes& out, const Bytes& line) {
    for (std::size_t i = 0; i < line.size();) {
        std::size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
        // A byte with both high bits set is read as a count, so a lone 200 needs a count of 1
        // before it: 193, 200. Five 7s become 197, 7. The count has six bits, hence the limit of
        // 63.
        if (run > 1 || line[i] >= 192) {
            out.push_back(static_cast<std::uint8_t>(192 | run));
        }
        out.push_back(line[i]);
        i += run;
    }
}

}  // namespace

Bytes EncodePcx(int width, int height, int bitsPerPixel, const Bytes& pixels,
                const Bytes& palette) {
    const int planes = bitsPerPixel == 24 ? 3 : 1;
    const int bytesPerLine = (width + 1) / 2 * 2;
    Bytes pcx(128, 0);
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    // The header holds the last column and row, not the sizes, low byte first; the first column
    // and row stay 0.
    pcx[8] = static_cast<std::uint8_t>(width - 1);
    pcx[9] = static_cast<std::uint8_t>((width - 1) >> 8);
    pcx[10] = static_cast<std::uint8_t>(height - 1);
    pcx[11] = static_cast<std::uint8_t>((height - 1) >> 8);
    pcx[65] = static_cast<std::uint8_t>(planes);
    pcx[66] = static_cast<std::uint8_t>(bytesPerLine);
    pcx[67] = static_cast<std::uint8_t>(bytesPerLine >> 8);
    for (int y = 0; y < height; ++y) {
        Bytes line(static_cast<std::size_t>(planes) * bytesPerLine, 0);
        for (int x = 0; x < width; ++x) {
            for (int p = 0; p < planes; ++p) {
                // Turns interleaved pixels into planes that follow one another. At width 5 a
                // plane's line is rounded up to 6 bytes, so the green of pixel 2 goes to 1 * 6 + 2
                // = 8.
                line[p * bytesPerLine + x] =
                    pixels[(static_cast<std::size_t>(y) * width + x) * planes + p];
            }
        }
        PutPcxLine(pcx, line);
    }
    if (bitsPerPixel == 8) {
        // The value 12 announces the 768-byte palette that ends the file; a shorter palette is
        // filled up with zeros.
        pcx.push_back(12);
        pcx.insert(pcx.end(), palette.begin(), palette.end());
        pcx.resize(pcx.size() + 768 - palette.size(), 0);
    }
    return pcx;
}

Bytes EncodePhotoCd(std::uint8_t y, std::uint8_t c1, std::uint8_t c2, bool signature) {
    Bytes pcd(1048576, 0);
    if (signature) std::memcpy(&pcd[2048], "PCD_IPI", 7);
    std::size_t at = 196608;
    // Each turn writes two luma rows of 768 bytes and one half-width row of each chroma, 2304
    // bytes in all, so 256 turns cover 512 picture rows.
    for (int pair = 0; pair < 256; ++pair) {
        std::memset(&pcd[at], y, 2 * 768);
        std::memset(&pcd[at + 2 * 768], c1, 384);
        std::memset(&pcd[at + 2 * 768 + 384], c2, 384);
        at += 3 * 768;
    }
    return pcd;
}

std::map<std::string, Bytes> Tree(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).string()] =
                ReadBytes(entry.path().string());
        }
    }
    return files;
}

namespace {

long long StatusBytes(const char* field) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> status(std::fopen("/proc/self/status", "r"),
                                                           &std::fclose);
    char line[256];
    const std::size_t length = std::strlen(field);
    while (status && std::fgets(line, sizeof line, status.get()) != nullptr) {
        long long kib = 0;
        // The colon in the format must follow the name directly, so a longer name with the same
        // start does not match. A value of 1234 kB gives 1263616.
        if (std::strncmp(line, field, length) == 0 &&
            std::sscanf(line + length, ": %lld kB", &kib) == 1) {
            return kib * 1024;
        }
    }
    return -1;
}

}  // namespace

long long ResetPeakMemory() {
    std::FILE* reset = std::fopen("/proc/self/clear_refs", "w");
    if (reset == nullptr) return -1;
    const bool written = std::fputs("5", reset) >= 0;
    // stdio buffers the text, so a refusal by the kernel may show up only at fclose.
    if (std::fclose(reset) != 0 || !written) return -1;
    return StatusBytes("VmRSS");
}

long long PeakMemory() {
    return StatusBytes("VmHWM");
}

void WriteTiffWithBadStrip(const std::string& path, int width, int height) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    const Bytes rgb = PatternRgb(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        Bytes row(rgb.begin() + y * rowBytes, rgb.begin() + (y + 1) * rowBytes);
        TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tif);
    tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return;
    // Both arrays belong to the TIFF handle, so the values needed are copied out before TIFFClose.
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    // At 4 rows a strip, a third strip exists only from 9 rows up; with fewer the file stays as
    // libtiff wrote it.
    const bool found = TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) &&
                       TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) &&
                       TIFFNumberOfStrips(tif) > 2;
    const std::uint64_t at = found ? offsets[2] : 0;
    const std::uint64_t size = found ? counts[2] : 0;
    TIFFClose(tif);
    Bytes file = ReadBytes(path);
    if (size == 0 || at + size > file.size()) return;
    // The length does not change, so the directory and the other strips stay valid and only this
    // strip fails to decode.
    std::fill(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + size),
              0xFF);
    WriteBytes(path, file);
}

ConvertChild::ConvertChild(const std::string& program, const std::string& folder,
                           const std::string& args) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    // exec puts the program in the shell's place, so pid_ is the program's own and a kill reaches
    // it.
    const std::string command =
        "cd '" + folder + "' && exec '" + program + "' " + args + " 2>err.log";
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ends[1]);
    // The write end is closed in this process first: a copy kept open here would leave Line
    // waiting for ever instead of seeing the end of the output when the child is done.
    out_.reset(::fdopen(ends[0], "r"));
}

ConvertChild::~ConvertChild() {
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
}

// Blocks until a line or the end of the output comes. The newline is kept, so a blank line differs
// from the end; a line above 4095 characters comes in pieces.
std::string ConvertChild::Line() {
    char line[4096] = {};
    return std::fgets(line, sizeof line, out_.get()) != nullptr ? line : "";
}

// Blocks until the child ends, and also gives -1 when waitpid fails, as on a second call. Output
// not yet read must fit in the pipe, or the child blocks on writing and this does not return.
int ConvertChild::Wait() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}

}  // namespace varnel::test
