#pragma once

#include <QString>

// True when programFolder lies in a CMake build folder: CMakeCache.txt in it or
// in one of the two folders above it (the program and the tests are built two
// levels below the build folder). An installed program is not.
bool IsBuildFolder(const QString& programFolder);

// Makes sure the scratch folder exists and returns it, created when missing.
// A program started from its build folder keeps it beside itself,
// programFolder + "/temp"; any other (installed) program in the user's cache,
// cacheFolder + "/temp". When the build folder's one cannot be entered or
// created (a file named "temp" in the way), the cache's is used instead.
// Nothing is reported; if none can be had, the chosen path is returned all the
// same and the scratch conversions simply fail.
QString PrepareScratchFolder(const QString& programFolder, const QString& cacheFolder);
