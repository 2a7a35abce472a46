#pragma once

#include <QString>

namespace conversion {

// The placeholder of a size box: this side follows from the other one through
// the picture's proportions.
inline const QString kLockedText = QStringLiteral("锁定");

// Which side, in fixed-size mode, follows from the other.
enum class DerivedSide { None, Width, Height };

// The size settings of the size window, as read from its boxes for a run.
struct SizeSettings {
    bool percent = true;
    int widthPercent = 100;
    int heightPercent = 100;
    // Fixed size: the given sides; the derived side's number is not used.
    int width = 0;
    int height = 0;
    DerivedSide derived = DerivedSide::None;
};

// Reads the settings from the texts of the size window's boxes: the percentages
// and sizes by the text-to-integer rule; a height box showing the placeholder
// derives the height, else a width box showing it derives the width.
SizeSettings ReadSizeSettings(bool percent, const QString& widthPercentText,
                              const QString& heightPercentText, const QString& widthText,
                              const QString& heightText);

// A target size as computed, each side already truncated toward zero; a side may
// be 0 or beyond any int, which the caller judges.
struct TargetSize {
    double width = 0;
    double height = 0;
};

// The target size for a picture of width w and height h: a percentage of each
// side, or the fixed sides with a derived side computed as (given / own) x other,
// the quotient first, in double precision. A derived side of a picture with a
// zero side is 0.
TargetSize ComputeTargetSize(const SizeSettings& settings, int w, int h);

}  // namespace conversion
