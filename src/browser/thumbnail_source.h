#pragma once

#include <QByteArray>
#include <QString>

// The bytes a thumbnail (and the preview) shows for file name in folder. A file
// that NeedsScratchJpeg is first converted to a scratch JPEG,
// scratchFolder + "/" + ScratchJpegName(name), which is read and deleted; every
// other file is read as it is. A file that cannot be read or converted gives no
// bytes, and so does anything but a regular file (a FIFO, a device), which is
// never opened (and a failed conversion leaves alone whatever else has the scratch name).
QByteArray ReadThumbnailBytes(const QString& folder, const QString& name,
                              const QString& scratchFolder);

// True when name's extension is one that ReadThumbnailBytes converts first: "png"
// in lower case only (PNG in capitals is read as it is and shows), "tif" and
// "tiff" in any letter case (the picture loader cannot read TIFF at all).
bool NeedsScratchJpeg(const QString& name);

// The name of the scratch JPEG that ReadThumbnailBytes writes for name when called
// on this thread: name + "_" + process id + "_temp.jpg", so that two running copies
// of the program that load pictures of the same name never meet in the scratch
// folder. Where that would pass the file system's limit on a name, a short one made
// of a digest of name, the process id and the calling thread instead. Always within
// NAME_MAX bytes.
QString ScratchJpegName(const QString& name);
