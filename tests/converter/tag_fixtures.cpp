/*
 * Makes JPEG files and ICC profiles in memory for tests, and takes a JPEG's markers apart again.
 * The marker builders return a code with the payload that belongs after the length field; their
 * results go into a JpegFixture, and EncodeJpeg writes them between the header and the pixels.
 * JpegMarkers walks the finished bytes in the other direction, so a test can see what a converter
 * wrote. Both profile makers end in Saved, which takes over the profile handle, serialises it and
 * closes it.
 */
#include "tag_fixtures.h"

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <lcms2.h>

#include <cstring>
#include <memory>

namespace varnel::test {
namespace {

// Fixtures are made by the tests from known-good values: any libjpeg error is a broken test.
[[noreturn]] void Fail(j_common_ptr cinfo) {
    // libjpeg does not expect error_exit to return, so the message is printed first and the
    // process then ends.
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
    // libjpeg allocates the output itself and sets buffer and size when compression finishes. The
    // memory outlives cinfo and belongs to this function, hence the free after the copy below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    const bool rgb = layout.colours == JpegColours::Rgb;
    cinfo.image_width = static_cast<JDIMENSION>(layout.width);
    cinfo.image_height = static_cast<JDIMENSION>(layout.height);
    cinfo.input_components = rgb ? 3 : 4;
    cinfo.in_color_space = rgb ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    if (layout.colours == JpegColours::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (layout.colours == JpegColours::Cmyk) jpeg_set_colorspace(&cinfo, JCS_CMYK);
    // Set after jpeg_set_colorspace, which resets this flag by colour space and turns it on for
    // CMYK. In the other order a Cmyk fixture could not go without the marker.
    cinfo.write_Adobe_marker = layout.adobe || layout.colours == JpegColours::Ycck ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, layout.quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Markers must come after jpeg_start_compress and before the first scanline, the one stretch
    // where libjpeg accepts them.
    for (const JpegMarker& marker : layout.markers) {
        jpeg_write_marker(&cinfo, marker.code, marker.data.data(),
                          static_cast<unsigned>(marker.data.size()));
    }
    // Samples are packed without row padding: a 16 pixel wide Rgb picture has 48 bytes to a row.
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
    marker.data.resize(6 + exif.size());
    std::copy(exif.begin(), exif.end(), marker.data.begin() + 6);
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
    // Skips the two bytes of the start-of-image marker, which has no length field.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
        // The big-endian length counts its own two bytes but not the marker code. A length of 16
        // means 14 bytes of data, and the next marker is 18 bytes on.
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) break;
        markers.push_back({jpeg[at + 1], Bytes(jpeg.begin() + static_cast<long>(at) + 4,
                                               jpeg.begin() + static_cast<long>(at + 2 + length))});
        at += 2 + length;
    }
    return markers;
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
    // With no buffer, this call reports the size needed; the second one fills a buffer of that
    // size.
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
    // The three channels share one curve, so it is freed once, and not before the profile has been
    // made from it.
    cmsFreeToneCurve(gamma);
    return Saved(profile, description, 0);
}

}  // namespace varnel::test
