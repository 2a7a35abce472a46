#include "platform/file_system.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include "core/qt_text.h"

namespace platform {

bool CanEnterDirectory(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray native = QFile::encodeName(path);
    return QFileInfo(path).isDir() && ::access(native.constData(), X_OK) == 0;
}

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

QString SystemTempFolder() {
    QString folder = qEnvironmentVariable("TMPDIR");
    if (folder.isEmpty()) folder = QStringLiteral("/tmp");
    return core::WithoutTrailingSlash(folder);
}

QString DocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString CacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QRect DesktopWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace platform
