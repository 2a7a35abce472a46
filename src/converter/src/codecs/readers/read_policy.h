// ReadPolicy: what a caller reads and the rules in which the windows and varnel-convert read the
// same format differently, handed to the table of readers (reader_table.h) and to each reader.
// The windows read what their converter always read; varnel-convert reads every format, values as
// stored, and keeps all a file holds.
#pragma once

#include <array>
#include <cstdint>

namespace varnel {

// The formats of the table of readers.
enum class ReaderFormat : std::uint8_t { Jpeg, Bmp, Tiff, Png, Pcx, PhotoCd, Gif, Webp, Heif };
inline constexpr int kReaderFormats = 9;

struct ReadPolicy {
    // The formats read, in the order their readers are tried: the first formatCount of formats.
    std::array<ReaderFormat, kReaderFormats> formats{ReaderFormat::Jpeg, ReaderFormat::Bmp,
                                                     ReaderFormat::Tiff, ReaderFormat::Png,
                                                     ReaderFormat::Pcx,  ReaderFormat::PhotoCd};
    int formatCount = 6;
    // Every layout a format defines read: CMYK and YCCK JPEG, BMP at every depth and coding;
    // without it only the layouts the windows read (8-bit grey and RGB JPEG, 24-bit BMP).
    bool everyLayout = false;
    // Transparency kept: files with an alpha channel or a transparency chunk give 32-bit alpha-
    // red-green-blue with hasAlpha.
    bool keepAlpha = false;
    // The EXIF, XMP and ICC tags the file holds kept as the picture's metadata (JPEG, PNG).
    bool keepTags = false;
    // PNG samples corrected for a screen gamma of 2.2 from the file's sRGB or gAMA chunk; without
    // it the samples are taken as stored.
    bool screenGamma = true;
    // Samples deeper than 8 bits (16-bit PNG) read and rounded to 8 bits; without it such files
    // are not recognised.
    bool deepSamples = false;
    // A picture that its codec could read only in part is reported as damaged (damage()); without
    // it the errors are ignored and the picture is taken as the codec left it (TIFF).
    bool reportDamage = false;
    // CMYK pictures made RGB through the CMYK profile they carry, where Little CMS can use it
    // (TIFF); without it, by the codec's formula.
    bool cmykThroughProfile = false;
};

// The windows' readers: JPEG, BMP, TIFF, PNG, PCX and Photo CD in that order, gamma for a screen of
// 2.2, 16-bit PNG refused, TIFF errors ignored.
inline constexpr ReadPolicy kWindowsReadPolicy{};

// varnel-convert's: every format, values as stored, damage reported for every format, deeper
// samples rounded to 8 bits, alpha and tags kept.
inline constexpr ReadPolicy kWideReadPolicy{
    .formats = {ReaderFormat::Jpeg, ReaderFormat::Bmp, ReaderFormat::Tiff, ReaderFormat::Png,
                ReaderFormat::Pcx, ReaderFormat::PhotoCd, ReaderFormat::Gif, ReaderFormat::Webp,
                ReaderFormat::Heif},
    .formatCount = kReaderFormats,
    .everyLayout = true,
    .keepAlpha = true,
    .keepTags = true,
    .screenGamma = false,
    .deepSamples = true,
    .reportDamage = true,
    .cmykThroughProfile = true,
};

}  // namespace varnel
