#pragma once

#include <QByteArray>
#include <QString>

// The bytes a thumbnail (and the preview) shows for file name in folder. Names
// whose extension is exactly "png", "tif" or "tiff" (lower case only) are first
// converted to a scratch JPEG, scratchFolder + "/" + name + "_temp.jpg", which is
// read and deleted; every other file is read as it is. A file that cannot be
// read or converted gives no bytes (and a failed conversion leaves alone
// whatever else has the scratch name).
QByteArray ReadThumbnailBytes(const QString& folder, const QString& name,
                              const QString& scratchFolder);

// True when name's extension is one that ReadThumbnailBytes converts first.
bool NeedsScratchJpeg(const QString& name);
