#include "conversion/size_step.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "conversion/canvas_image.h"
#include "conversion/output_name.h"
#include "conversion/picture_loader.h"
#include "converter/converter.h"
#include "converter/output_files.h"
#include "core/qt_text.h"

namespace conversion {
namespace {

// The step's scratch files live in a folder of its own, removed with them when the step ends.
// They do not exist until the step writes them, so the converter writes its scratch BMP as a new
// file (nothing there is replaced, so nothing needs flushing to disk).
struct Scratch {
    std::optional<QTemporaryDir> folder;
    QString bmp;

    bool Make(const QString& scratchFolder) {
        folder.emplace(core::JoinPath(scratchFolder, QStringLiteral("tempic-XXXXXX")));
        if (!folder->isValid()) return false;
        bmp = folder->filePath(QStringLiteral("tempic.bmp"));
        return true;
    }
};

bool WriteWhole(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

const QString kCannotRead = QStringLiteral("无法读取图片");

}  // namespace

SizeRoute RouteForName(const QString& name) {
    const core::QNameParts parts = core::SplitExtension(name);
    const QString ext = parts.extension.mid(1).toLower();
    if (ext == QLatin1String("png")) return {SizeOutput::Png, name, true};
    if (ext == QLatin1String("tif") || ext == QLatin1String("tiff")) {
        return {SizeOutput::Tiff, name, true};
    }
    if (ext.isEmpty() || ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ||
        ext == QLatin1String("gif")) {
        return {SizeOutput::Jpeg, parts.base + QStringLiteral(".jpg"), false};
    }
    return {SizeOutput::Bmp, parts.base + QStringLiteral(".bmp"), false};
}

QString OutputPathOf(const ResizeJob& job) {
    return job.outputFolder +
           PlacedOutputName(job.name, RouteForName(job.name).outputName, job.intoSourceFolder);
}

FileResult ResizeOneFile(const ResizeJob& job, const SizeSettings& settings) {
    const SizeRoute route = RouteForName(job.name);
    if (!QFileInfo::exists(job.source)) return FileResult::Failure(QStringLiteral("文件不存在"));

    Scratch scratch;
    if (route.decodeViaScratch || route.output != SizeOutput::Bmp) {
        if (!scratch.Make(job.scratchFolder)) {
            return FileResult::Failure(QStringLiteral("无法创建临时文件"));
        }
    }

    // Each worker thread decodes its pictures into memory of its own, reused from file to file.
    thread_local PictureStorage storage;
    QImage picture;
    if (route.decodeViaScratch) {
        const varnel::ConvertResult decoded =
            varnel::ConvertToBmp(job.source.toStdString(), scratch.bmp.toStdString());
        if (decoded != varnel::ConvertOk) return FileResult::Failure(ReasonForResult(decoded));
        picture = LoadPicture(scratch.bmp, &storage);
    } else {
        picture = LoadPicture(job.source, &storage);
    }
    if (picture.isNull()) return FileResult::Failure(kCannotRead);

    const TargetSize computed = ComputeTargetSize(settings, picture.width(), picture.height());
    const double width = std::max(1.0, computed.width);
    const double height = std::max(1.0, computed.height);
    const double sideLimit = route.output == SizeOutput::Jpeg ? kMaxJpegSide : varnel::kMaxPixels;
    if (width > sideLimit || height > sideLimit ||
        width * height > static_cast<double>(varnel::kMaxPixels)) {
        return FileResult::Failure(QStringLiteral("目标尺寸过大"));
    }

    // Each image is released as soon as the next one is made from it, so that at most two of
    // them are held at once.
    QImage canvas = DrawOnCanvas(picture, QSize(static_cast<int>(width), static_cast<int>(height)));
    picture = QImage();
    QByteArray bmp = EncodeCanvasBmp(canvas);
    canvas = QImage();
    if (bmp.isEmpty()) return FileResult::Failure(QStringLiteral("内存不足"));

    const QString output = OutputPathOf(job);
    if (route.output == SizeOutput::Bmp) {
        const varnel::ConvertResult written = varnel::WriteTargetFile(
            output.toStdString(), bmp.constData(), static_cast<std::size_t>(bmp.size()));
        if (written != varnel::ConvertOk) return FileResult::Failure(ReasonForResult(written));
        return FileResult::Success();
    }

    if (!WriteWhole(scratch.bmp, bmp)) {
        return FileResult::Failure(QStringLiteral("无法写入临时文件"));
    }
    bmp = QByteArray();  // the converter reads the scratch file back
    const std::string from = scratch.bmp.toStdString();
    const std::string to = output.toStdString();
    varnel::ConvertResult written = varnel::ConvertBadArguments;
    switch (route.output) {
        case SizeOutput::Png:
            written = varnel::ConvertToPng(from, to, 24);
            break;
        case SizeOutput::Tiff:
            written = varnel::ConvertToTiff(from, to, false);
            break;
        case SizeOutput::Jpeg:
            written = varnel::ConvertToJpeg(from, to, false, 80, true, 0);
            break;
        case SizeOutput::Bmp:
            break;
    }
    if (written != varnel::ConvertOk) return FileResult::Failure(ReasonForResult(written));
    return FileResult::Success();
}

}  // namespace conversion
