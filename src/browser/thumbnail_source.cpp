#include "browser/thumbnail_source.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <climits>

#include "converter/converter.h"
#include "core/qt_text.h"

namespace {

// Only a regular file is opened: reading a FIFO or a device would wait for a writer and hold the
// page load.
QByteArray ReadWholeFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

// Only the text after the last dot counts: "a.tif.gif" is read as it is, ".png" is converted, and
// a name without a dot is not.
bool NeedsScratchJpeg(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QStringView ext = QStringView(name).mid(dot + 1);
    return ext == u"png" || ext.compare(u"tif", Qt::CaseInsensitive) == 0 ||
           ext.compare(u"tiff", Qt::CaseInsensitive) == 0;
}

QString ScratchJpegName(const QString& name) {
    const QString process = QString::number(QCoreApplication::applicationPid());
    const QString plain = name + u'_' + process + QStringLiteral("_temp.jpg");
    // The limit counts encoded bytes, not characters: 100 Chinese characters already take 300
    // bytes in UTF-8.
    if (QFile::encodeName(plain).size() <= NAME_MAX) return plain;
    // The digest is 40 hex digits however long the name is, which bounds the short form's length.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha1).toHex();
    const auto thread = reinterpret_cast<quintptr>(QThread::currentThreadId());
    return QStringLiteral("%1-%2-%3_temp.jpg")
        .arg(QString::fromLatin1(digest), process, QString::number(thread, 16));
}

QByteArray ReadThumbnailBytes(const QString& folder, const QString& name,
                              const QString& scratchFolder) {
    const QString source = core::JoinPath(folder, name);
    if (!NeedsScratchJpeg(name)) return ReadWholeFile(source);
    const QString scratch = core::JoinPath(scratchFolder, ScratchJpegName(name));
    // Only a scratch JPEG this call wrote is shown and deleted: when the conversion fails,
    // whatever has that name (another picture's leftover, a folder) is none of this file's.
    if (varnel::ConvertToJpeg(QFile::encodeName(source).toStdString(),
                              QFile::encodeName(scratch).toStdString(), false, 100, true,
                              0) != varnel::ConvertOk) {
        return {};
    }
    QByteArray bytes = ReadWholeFile(scratch);
    // The bytes are in memory by now, and the scratch file goes even when reading it gave nothing.
    QFile::remove(scratch);
    return bytes;
}
