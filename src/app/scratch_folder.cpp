#include "app/scratch_folder.h"

#include <QDir>

#include "platform/file_system.h"

namespace {

bool EnsureFolder(const QString& path) {
    if (platform::CanEnterDirectory(path)) return true;
    return QDir().mkpath(path) && platform::CanEnterDirectory(path);
}

}  // namespace

QString PrepareScratchFolder(const QString& programFolder, const QString& fallbackBase) {
    const QString preferred = programFolder + QStringLiteral("/temp");
    if (EnsureFolder(preferred)) return preferred;
    if (!fallbackBase.isEmpty()) {
        const QString fallback = fallbackBase + QStringLiteral("/temp");
        if (EnsureFolder(fallback)) return fallback;
    }
    return preferred;
}
