#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <memory>

namespace conversion {

// Memory a picture may be decoded into, kept from one picture to the next: a batch of pictures
// then reuses the pages of the first instead of having fresh ones faulted in for each. Holds the
// largest picture decoded into it so far. Not shared between threads.
class PictureStorage {
  public:
    // At least bytes of memory, its content undefined; null when it cannot be had.
    uchar* Reserve(std::size_t bytes);

  private:
    std::unique_ptr<uchar[]> data_;
    std::size_t size_ = 0;
};

// Loads the picture file at path, recognised by its content and not by its name:
// BMP, JPEG, GIF, PNG, icon and cursor files (the first picture of the file).
// Gives a null image for a missing file, other content, a picture that does not
// decode, or one above the converter's pixel limit. The file is read completely
// and closed before the call returns. Safe to call from several threads at once.
// With storage, JPEG and BMP pictures are decoded into it: the image then refers to the storage's
// memory and must be released before the storage is used again or destroyed.
QImage LoadPicture(const QString& path, PictureStorage* storage = nullptr);

}  // namespace conversion
