#pragma once

#include <QString>

#include "conversion/run_report.h"
#include "conversion/size_rule.h"

namespace conversion {

// How a source is resized, by the lower-case text after the last "." of its name.
enum class SizeOutput {
    Png,   // "png": the converter's PNG under the source's full name
    Tiff,  // "tif", "tiff": the converter's TIFF under the source's full name
    Jpeg,  // "jpg", "jpeg", "gif" and no extension: base name + ".jpg", quality 80
    Bmp,   // any other: the canvas's own BMP as base name + ".bmp"
};

struct SizeRoute {
    SizeOutput output = SizeOutput::Bmp;
    QString outputName;
    // PNG and TIFF sources are decoded by the converter into a scratch BMP first.
    bool decodeViaScratch = false;
};

SizeRoute RouteForName(const QString& name);

// The largest side a JPEG file can hold.
inline constexpr int kMaxJpegSide = 65500;

// One file of a size conversion.
struct ResizeJob {
    QString source;                 // full path of the picture
    QString name;                   // its bare name, which decides the output's name and format
    QString outputFolder;           // ends in "/"
    QString scratchFolder;          // where the step's own scratch BMP lives while it runs
    bool intoSourceFolder = false;  // the output folder is the source's own folder
};

// Where the job's output is written: the output folder + the route's output name, placed by
// PlacedOutputName (conversion/output_name.h).
QString OutputPathOf(const ResizeJob& job);

// Resizes one picture by the settings and writes the output at OutputPathOf(job),
// through the converter's target files (a BMP output as well): an existing output
// that is read-only or not a regular file is refused and kept. A file whose
// picture cannot be had, whose canvas cannot be allocated, or whose target size
// is beyond what can be written, is skipped: nothing is written and the result
// says why. The step's scratch files live in a folder of its own in the scratch
// folder, removed before the step returns, so steps may run on several threads at once.
FileResult ResizeOneFile(const ResizeJob& job, const SizeSettings& settings);

}  // namespace conversion
