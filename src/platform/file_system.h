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

// The user's documents folder (not created when missing); empty when unknown.
QString DocumentsFolder();

// The user's cache folder for this program (used when the program folder is read-only).
QString CacheFolder();

// The desktop work area: the primary screen's available geometry.
QRect DesktopWorkArea();

}  // namespace platform
