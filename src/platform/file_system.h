#pragma once

#include <QRect>
#include <QString>

namespace platform {

// True when path names a directory that can be entered (listed and searched).
bool CanEnterDirectory(const QString& path);

// The folder of the program file, without a trailing "/".
QString ProgramFolder();

// The system's temporary folder (TMPDIR, else /tmp), without a trailing "/".
QString SystemTempFolder();

// The user's home folder ($HOME), without a trailing "/" (but for "/" itself).
QString HomeFolder();

// The user's documents folder as the desktop names it: XDG_DOCUMENTS_DIR of
// user-dirs.dirs in $XDG_CONFIG_HOME (~/.config when that is unset or not an
// absolute path); the home folder when the file names none or the folder it
// names does not exist. Never created; without a trailing "/".
QString DocumentsFolder();

// This program's folder in the user's cache: $XDG_CACHE_HOME/varnel, or
// ~/.cache/varnel when that is unset or not an absolute path. Not created.
QString CacheFolder();

// The desktop work area: the primary screen's available geometry.
QRect DesktopWorkArea();

}  // namespace platform
