/*
 * Works out folder locations from the environment, the home folder and the desktop's
 * configuration, and reads the screen's work area. The documents and cache lookups share one
 * helper for XDG base folders, which falls back to the home folder. Each call reads its sources
 * afresh, so a changed variable takes effect at the next call.
 */
#include "platform/file_system.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "core/qt_text.h"
#include "platform/user_dirs.h"

namespace platform {

bool CanEnterDirectory(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray native = QFile::encodeName(path);
    // The directory test is needed because X_OK also succeeds on an executable file; on a
    // directory it means permission to search it.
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

QString HomeFolder() {
    return core::WithoutTrailingSlash(QDir::homePath());
}

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback under the home folder.
QString BaseFolder(const char* variable, const QString& underHome) {
    const QString folder = qEnvironmentVariable(variable);
    if (folder.startsWith(u'/')) return core::WithoutTrailingSlash(QDir::cleanPath(folder));
    // Cleaning also merges the doubled slash when home is "/": "//.cache" becomes "/.cache".
    return QDir::cleanPath(HomeFolder() + u'/' + underHome);
}

}  // namespace

QString DocumentsFolder() {
    const QString home = HomeFolder();
    QFile file(BaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) +
               QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly)) return home;
    const QString documents = UserDirFromConfig(QString::fromUtf8(file.readAll()),
                                                QStringLiteral("XDG_DOCUMENTS_DIR"), home);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : home;
}

QString CacheFolder() {
    return BaseFolder("XDG_CACHE_HOME", QStringLiteral(".cache")) + QStringLiteral("/varnel");
}

QRect DesktopWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the result is a null rectangle of zero width and height.
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

}  // namespace platform
