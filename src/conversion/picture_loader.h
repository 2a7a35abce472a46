#pragma once

#include <QImage>
#include <QString>

namespace conversion {

// Loads the picture file at path, recognised by its content and not by its name:
// BMP, JPEG, GIF, PNG, icon and cursor files (the first picture of the file).
// Gives a null image for a missing file, other content, a picture that does not
// decode, or one above the converter's pixel limit. The file is read completely
// and closed before the call returns. Safe to call from several threads at once.
QImage LoadPicture(const QString& path);

}  // namespace conversion
