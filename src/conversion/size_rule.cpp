/*
 * Works out a picture's target size in two stages: the box texts are read into SizeSettings, then
 * those settings are applied to a picture's own sides. Results stay doubles so that the caller can
 * test them against its limits before narrowing to int.
 */
#include "conversion/size_rule.h"

#include <cmath>

#include "core/qt_text.h"

namespace conversion {
namespace {

// (given / own) x other, truncated; no number (own side 0) gives 0.
double Derive(int given, int own, int other) {
    if (own == 0) return 0;
    // A 400 x 300 picture with a given width of 200 has the quotient 0.5 and so the height 150.
    const double quotient = static_cast<double>(given) / own;
    const double product = quotient * other;
    return std::isfinite(product) ? std::trunc(product) : 0;
}

}  // namespace

SizeSettings ReadSizeSettings(bool percent, const QString& widthPercentText,
                              const QString& heightPercentText, const QString& widthText,
                              const QString& heightText) {
    SizeSettings settings;
    settings.percent = percent;
    settings.widthPercent = core::TextToInt(widthPercentText);
    settings.heightPercent = core::TextToInt(heightPercentText);
    // The height box is tested first, so the height is the derived side if both boxes hold the
    // placeholder.
    if (heightText == kLockedText) {
        settings.derived = DerivedSide::Height;
        settings.width = core::TextToInt(widthText);
    } else if (widthText == kLockedText) {
        settings.derived = DerivedSide::Width;
        settings.height = core::TextToInt(heightText);
    } else {
        settings.width = core::TextToInt(widthText);
        settings.height = core::TextToInt(heightText);
    }
    return settings;
}

TargetSize ComputeTargetSize(const SizeSettings& settings, int w, int h) {
    if (settings.percent) {
        // Casting before the multiplication keeps it out of int range limits. A side of 333 at 50
        // percent gives 166.5, cut to 166; a side of 1 gives 0, which ResizeOneFile raises to 1.
        return {std::trunc(static_cast<double>(w) * settings.widthPercent / 100),
                std::trunc(static_cast<double>(h) * settings.heightPercent / 100)};
    }
    switch (settings.derived) {
        case DerivedSide::Height:
            return {static_cast<double>(settings.width), Derive(settings.width, w, h)};
        case DerivedSide::Width:
            return {Derive(settings.height, h, w), static_cast<double>(settings.height)};
        case DerivedSide::None:
            break;
    }
    return {static_cast<double>(settings.width), static_cast<double>(settings.height)};
}

}  // namespace conversion
