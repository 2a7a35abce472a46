/*
 * Maps an output format to a file name and to a converter call. Both functions work only from
 * their arguments, and the converter's result code comes back as a FileResult that carries a
 * reason on failure. A new format needs a case in both switches.
 */
#include "conversion/format_step.h"

#include "core/qt_text.h"

namespace conversion {

QString FormatOutputName(const QString& name, OutputFormat format) {
    const QString base = core::BaseName(name);
    switch (format) {
        case OutputFormat::Jpg:
            return base + QStringLiteral(".jpg");
        case OutputFormat::Png:
            return base + QStringLiteral(".png");
        case OutputFormat::Bmp:
            return base + QStringLiteral(".bmp");
        case OutputFormat::Tif:
            return base + QStringLiteral(".tif");
    }
    // Reached only for a value outside the four named formats; the name then gets no extension.
    return base;
}

FileResult ConvertFormatOne(const QString& source, const QString& target,
                            const FormatSettings& settings) {
    const std::string from = source.toStdString();
    const std::string to = target.toStdString();
    // Starting from a failure code means a format that matches no case is reported as failed, not
    // as converted.
    varnel::ConvertResult result = varnel::ConvertBadArguments;
    switch (settings.format) {
        case OutputFormat::Jpg:
            // The quality setting is used for JPEG alone.
            result = varnel::ConvertToJpeg(from, to, false, settings.quality, true, 0);
            break;
        case OutputFormat::Png:
            result = varnel::ConvertToPng(from, to, 24);
            break;
        case OutputFormat::Bmp:
            result = varnel::ConvertToBmp(from, to);
            break;
        case OutputFormat::Tif:
            result = varnel::ConvertToTiff(from, to, false);
            break;
    }
    if (result == varnel::ConvertOk) return FileResult::Success();
    return FileResult::Failure(ReasonForResult(result));
}

}  // namespace conversion
