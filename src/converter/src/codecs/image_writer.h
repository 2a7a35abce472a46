// ImageWriter: the steps every writer follows after its own Prepare(target, image, parameters),
// which checks the request and creates the target's temporary file. A writer is used for one
// target and then discarded.
#pragma once

namespace varnel {

class ImageWriter {
  public:
    virtual ~ImageWriter() = default;

    // Brings the image to the depth written, writes every row and puts the finished file in
    // place of the target. Returns true on success; on failure the target is left as it was.
    virtual bool Encode() = 0;
    // Releases everything; an unfinished target file is removed. Safe at any time.
    virtual void Close() = 0;
};

}  // namespace varnel
