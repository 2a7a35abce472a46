#include "browser/thumbnail_source.h"

#include <QCryptographicHash>
#include <QFile>
#include <QThread>
#include <climits>

#include "converter/converter.h"
#include "core/qt_text.h"

namespace {

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The scratch JPEG's name: the file's name and "_temp.jpg". When that would pass the file system's
// limit on a name, a short one made of a digest of the file's name and the calling thread instead,
// so that it stays unique per file and per worker.
QString ScratchName(const QString& name) {
    const QString plain = name + QStringLiteral("_temp.jpg");
    if (QFile::encodeName(plain).size() <= NAME_MAX) return plain;
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha1).toHex();
    const auto thread = reinterpret_cast<quintptr>(QThread::currentThreadId());
    return QStringLiteral("%1-%2_temp.jpg")
        .arg(QString::fromLatin1(digest), QString::number(thread, 16));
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
    const QString scratch = core::JoinPath(scratchFolder, ScratchName(name));
    // Only a scratch JPEG this call wrote is shown and deleted: when the conversion fails,
    // whatever has that name (another picture's leftover, a folder) is none of this file's.
    if (varnel::ConvertToJpeg(QFile::encodeName(source).toStdString(),
                              QFile::encodeName(scratch).toStdString(), false, 100, true,
                              0) != varnel::ConvertOk) {
        return {};
    }
    QByteArray bytes = ReadWholeFile(scratch);
    QFile::remove(scratch);
    return bytes;
}
