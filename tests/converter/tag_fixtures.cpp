#include "tag_fixtures.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <lcms2.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace varnel::test {
namespace {

// Fixtures are made by the tests from known-good values: any libjpeg error is a broken test.
[[noreturn]] void Fail(j_common_ptr cinfo) {
    cinfo->err->output_message(cinfo);
    std::abort();
}

}  // namespace

Bytes EncodeJpeg(const JpegFixture& layout) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    error.error_exit = Fail;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    const bool rgb = layout.colours == JpegColours::Rgb;
    cinfo.image_width = static_cast<JDIMENSION>(layout.width);
    cinfo.image_height = static_cast<JDIMENSION>(layout.height);
    cinfo.input_components = rgb ? 3 : 4;
    cinfo.in_color_space = rgb ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    if (layout.colours == JpegColours::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (layout.colours == JpegColours::Cmyk) jpeg_set_colorspace(&cinfo, JCS_CMYK);
    cinfo.write_Adobe_marker = layout.adobe || layout.colours == JpegColours::Ycck ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, layout.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (const JpegMarker& marker : layout.markers) {
        jpeg_write_marker(&cinfo, marker.code, marker.data.data(),
                          static_cast<unsigned>(marker.data.size()));
    }
    const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * cinfo.input_components;
    for (int y = 0; y < layout.height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(layout.samples.data() + y * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

JpegMarker ExifMarker(const Bytes& exif) {
    JpegMarker marker{JPEG_APP0 + 1, {'E', 'x', 'i', 'f', 0, 0}};
    marker.data.insert(marker.data.end(), exif.begin(), exif.end());
    return marker;
}

JpegMarker XmpMarker(const std::string& xmp) {
    const std::string prefix = "http://ns.adobe.com/xap/1.0/";
    JpegMarker marker{JPEG_APP0 + 1, Bytes(prefix.begin(), prefix.end())};
    marker.data.push_back(0);
    marker.data.insert(marker.data.end(), xmp.begin(), xmp.end());
    return marker;
}

JpegMarker IccMarker(const Bytes& piece, int number, int total) {
    const std::string prefix = "ICC_PROFILE";
    JpegMarker marker{JPEG_APP0 + 2, Bytes(prefix.begin(), prefix.end())};
    marker.data.push_back(0);
    marker.data.push_back(static_cast<std::uint8_t>(number));
    marker.data.push_back(static_cast<std::uint8_t>(total));
    marker.data.insert(marker.data.end(), piece.begin(), piece.end());
    return marker;
}

std::vector<JpegMarker> JpegMarkers(const Bytes& jpeg) {
    std::vector<JpegMarker> markers;
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) break;
        markers.push_back({jpeg[at + 1], Bytes(jpeg.begin() + static_cast<long>(at) + 4,
                                               jpeg.begin() + static_cast<long>(at + 2 + length))});
        at += 2 + length;
    }
    return markers;
}

namespace {

// A TIFF-structured block written in one byte order, with offsets patched in as parts land.
class ExifWriter {
  public:
    explicit ExifWriter(bool bigEndian) : big_(bigEndian) {}
    Bytes& bytes() { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

    void U16(std::uint32_t value) { Put(value, 2); }
    void U32(std::uint32_t value) { Put(value, 4); }
    void PatchU32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            const int shift = big_ ? 24 - 8 * i : 8 * i;
            bytes_[at + i] = static_cast<std::uint8_t>(value >> shift);
        }
    }
    // An entry whose value lies elsewhere: returns where its offset goes.
    std::size_t Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count) {
        U16(tag);
        U16(type);
        U32(count);
        const std::size_t at = size();
        U32(0);
        return at;
    }
    // An entry holding one SHORT in place.
    void ShortEntry(std::uint16_t tag, std::uint16_t value) {
        U16(tag);
        U16(3);
        U32(1);
        U16(value);
        U16(0);
    }
    void Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
    }

  private:
    void Put(std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = big_ ? 8 * (bytes - 1 - i) : 8 * i;
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    bool big_;
    Bytes bytes_;
};

}  // namespace

Bytes BuildExif(const ExifFixture& fields) {
    ExifWriter w(fields.bigEndian);
    Bytes& b = w.bytes();
    b = fields.bigEndian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    w.U32(8);
    const bool oriented = fields.orientation != 0;
    w.U16(oriented ? 4 : 3);
    const std::size_t modelAt =
        w.Entry(0x0110, 2, static_cast<std::uint32_t>(fields.model.size() + 1));
    if (oriented) w.ShortEntry(0x0112, static_cast<std::uint16_t>(fields.orientation));
    const std::size_t exifAt = w.Entry(0x8769, 4, 1);
    const std::size_t gpsAt = w.Entry(0x8825, 4, 1);
    w.U32(0);
    w.PatchU32(modelAt, static_cast<std::uint32_t>(w.size()));
    w.Text(fields.model);

    w.PatchU32(exifAt, static_cast<std::uint32_t>(w.size()));
    w.U16(1);
    const std::size_t dateAt =
        w.Entry(0x9003, 2, static_cast<std::uint32_t>(fields.dateTaken.size() + 1));
    w.U32(0);
    w.PatchU32(dateAt, static_cast<std::uint32_t>(w.size()));
    w.Text(fields.dateTaken);

    w.PatchU32(gpsAt, static_cast<std::uint32_t>(w.size()));
    w.U16(3);
    w.U16(0x0000);  // GPSVersionID 2.2.0.0, in place
    w.U16(1);
    w.U32(4);
    b.insert(b.end(), {2, 2, 0, 0});
    w.U16(0x0001);  // GPSLatitudeRef "N", in place
    w.U16(2);
    w.U32(2);
    b.insert(b.end(), {'N', 0, 0, 0});
    const std::size_t latitudeAt = w.Entry(0x0002, 5, 3);
    w.U32(0);
    w.PatchU32(latitudeAt, static_cast<std::uint32_t>(w.size()));
    for (const std::uint32_t value :
         {std::uint32_t(fields.latitudeDegrees), std::uint32_t(fields.latitudeMinutes), 0u}) {
        w.U32(value);
        w.U32(1);
    }
    return b;
}

namespace {

Bytes Saved(cmsHPROFILE profile, const std::string& description, std::size_t padding) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description.c_str());
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    if (padding > 0) {
        cmsMLU* filler = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(filler, "en", "US", std::string(padding, 'x').c_str());
        cmsWriteTag(profile, cmsSigCharTargetTag, filler);
        cmsMLUfree(filler);
    }
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

}  // namespace

Bytes SrgbProfile(const std::string& description, std::size_t padding) {
    return Saved(cmsCreate_sRGBProfile(), description, padding);
}

Bytes WideRgbProfile(const std::string& description) {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return Saved(profile, description, 0);
}

std::string ExifToolValues::Get(const std::string& tag) const {
    for (const auto& [name, value] : values) {
        if (name == tag) return value;
    }
    return "(absent)";
}

bool HaveExifTool() {
    return std::system("exiftool -ver >/dev/null 2>&1") == 0;
}

ExifToolValues RunExifTool(const std::string& path, const std::vector<std::string>& tags) {
    std::string command = "exiftool -n -s";
    for (const std::string& tag : tags) command += " -" + tag;
    command += " '" + path + "' 2>/dev/null";
    ExifToolValues result;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return result;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos) continue;
        std::string name = text.substr(0, colon);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        const std::size_t start = text.find_first_not_of(' ', colon + 1);
        result.values.emplace_back(name, start == std::string::npos ? "" : text.substr(start));
    }
    result.ok = pclose(pipe.release()) == 0;
    return result;
}

}  // namespace varnel::test
