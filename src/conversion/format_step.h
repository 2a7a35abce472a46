#pragma once

#include <QString>

#include "conversion/run_report.h"

namespace conversion {

enum class OutputFormat { Jpg, Png, Bmp, Tif };

// What the format window converts into.
struct FormatSettings {
    OutputFormat format = OutputFormat::Jpg;
    int quality = 80;  // JPEG quality, 1..100
};

// The output's name: the source name's base name with the format's lower-case
// extension (a.b.gif -> a.b.jpg, scan -> scan.jpg, .png -> .jpg).
QString FormatOutputName(const QString& name, OutputFormat format);

// Converts the picture at source into target in the given format. Touches
// nothing but those two paths, so calls may run on several threads at once.
FileResult ConvertFormatOne(const QString& source, const QString& target,
                            const FormatSettings& settings);

}  // namespace conversion
