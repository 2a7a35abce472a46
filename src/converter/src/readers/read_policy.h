// ReadPolicy: the rules in which the windows and varnel-convert read the same format differently,
// handed to a reader the two share. The windows read what their converter always read; varnel-
// convert reads values as stored and keeps all a file holds.
#pragma once

namespace varnel {

struct ReadPolicy {
    // Transparency kept: files with an alpha channel or a transparency chunk give 32-bit alpha-
    // red-green-blue with hasAlpha.
    bool keepAlpha = false;
    // The EXIF, XMP and ICC tags the file holds kept as the picture's metadata (PNG).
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

// The windows' readers.
inline constexpr ReadPolicy kWindowsReadPolicy{};

// varnel-convert's wider set.
inline constexpr ReadPolicy kWideReadPolicy{
    .keepAlpha = true,
    .keepTags = true,
    .screenGamma = false,
    .deepSamples = true,
    .reportDamage = true,
    .cmykThroughProfile = true,
};

}  // namespace varnel
