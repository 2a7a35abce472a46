#pragma once

#include <QByteArray>
#include <QImage>

// Decodes PCX picture bytes, which Qt's image reader does not read, with the
// converter's PCX decoder, straight from memory. Other content, PCX data that does
// not decode, or a picture whose memory cannot be had gives a null image.
QImage DecodePcxBytes(const QByteArray& bytes);

// Test seam, inert unless a test creates one: while it lives, the pictures
// DecodePcxBytes makes on the calling thread cannot be allocated, as when memory
// runs out.
class ScopedPictureAllocationFailure {
  public:
    ScopedPictureAllocationFailure();
    ~ScopedPictureAllocationFailure();
    ScopedPictureAllocationFailure(const ScopedPictureAllocationFailure&) = delete;
    ScopedPictureAllocationFailure& operator=(const ScopedPictureAllocationFailure&) = delete;

  private:
    bool saved_;
};
