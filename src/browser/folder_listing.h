#pragma once

#include <QString>
#include <QStringList>

// Listing modes of ListFolderImages: every picture, or only those not chosen.
// Any mode other than ListUnchosen lists every picture.
inline constexpr int ListAll = 0;
inline constexpr int ListUnchosen = 1;

// The picture files of folder (JPEG, GIF, BMP, PNG, TIFF by extension, letters
// compared without regard to case; "tif" also finds "tiff"), as bare names.
// Names come pattern by pattern (jpg, jpeg, gif, bmp, png, tif) and, within one
// pattern, sorted case-insensitively as a Windows folder listing would be.
// Directories and broken links are skipped; hidden (dot) files are included. A
// name that is not valid UTF-8 cannot be named back to the system and is left
// out, so such a file is never a target of any operation.
// In ListUnchosen mode, names that equal (byte for byte) a chosen name are left
// out. An empty or unenterable folder gives no names. The process's working
// directory is neither used nor changed.
QStringList ListFolderImages(const QString& folder, int mode, const QStringList& chosenNames);
