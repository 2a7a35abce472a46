#include "browser/thumbnail_source.h"

#include <QFile>

#include "converter/converter.h"
#include "core/qt_text.h"

namespace {

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

bool NeedsScratchJpeg(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QStringView ext = QStringView(name).mid(dot + 1);
    return ext == u"png" || ext == u"tif" || ext == u"tiff";
}

QByteArray ReadThumbnailBytes(const QString& folder, const QString& name,
                              const QString& scratchFolder) {
    const QString source = core::JoinPath(folder, name);
    if (!NeedsScratchJpeg(name)) return ReadWholeFile(source);
    const QString scratch = core::JoinPath(scratchFolder, name + QStringLiteral("_temp.jpg"));
    varnel::ConvertToJpeg(QFile::encodeName(source).toStdString(),
                          QFile::encodeName(scratch).toStdString(), false, 100, true, 0);
    QByteArray bytes = ReadWholeFile(scratch);
    QFile::remove(scratch);
    return bytes;
}
