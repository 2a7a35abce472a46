/*
 * Chooses the scratch folder by probing the disk: a CMakeCache.txt near the program puts the
 * folder beside it, otherwise the user's cache is used.
 */
#include "app/scratch_folder.h"

#include <QDir>
#include <QFileInfo>

#include "platform/file_system.h"

namespace {

constexpr int kBuildFolderLevels = 2;

bool EnsureFolder(const QString& path) {
    if (platform::CanEnterDirectory(path)) return true;
    // mkpath also succeeds for a folder that already exists, so entry is tested again afterwards.
    return QDir().mkpath(path) && platform::CanEnterDirectory(path);
}

}  // namespace

bool IsBuildFolder(const QString& programFolder) {
    if (programFolder.isEmpty()) return false;
    QDir folder(programFolder);
    // The bound is inclusive: for /b/x/y the loop looks in /b/x/y, /b/x and /b, stopping early at
    // the root.
    for (int level = 0; level <= kBuildFolderLevels; ++level) {
        if (QFileInfo(folder.filePath(QStringLiteral("CMakeCache.txt"))).isFile()) return true;
        if (!folder.cdUp()) break;
    }
    return false;
}

QString PrepareScratchFolder(const QString& programFolder, const QString& cacheFolder) {
    const QString cached = cacheFolder + QStringLiteral("/temp");
    if (IsBuildFolder(programFolder)) {
        const QString beside = programFolder + QStringLiteral("/temp");
        if (EnsureFolder(beside)) return beside;
        if (!cacheFolder.isEmpty() && EnsureFolder(cached)) return cached;
        return beside;
    }
    EnsureFolder(cached);
    return cached;
}
