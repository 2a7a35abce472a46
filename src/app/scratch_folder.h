#pragma once

#include <QString>

// Makes sure the scratch folder exists and returns it: programFolder + "/temp",
// created when missing; when that cannot be entered or created (a read-only
// install, or a file named "temp" in the way), fallbackBase + "/temp" instead,
// created likewise. Nothing is reported; if neither can be had, the program
// folder's path is returned and the scratch conversions simply fail.
QString PrepareScratchFolder(const QString& programFolder, const QString& fallbackBase);
