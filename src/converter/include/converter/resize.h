// Resizing for varnel-convert: the size a --resize/--long-edge request gives a picture, and the
// resampling that makes it.
#pragma once

#include <string>

namespace varnel {

struct Picture;

struct ResizeSpec {
    int width = 0;  // fit inside width x height; either may be 0 (that side follows)
    int height = 0;
    int percent = 0;       // N%: both sides scaled
    int longEdge = 0;      // the longer side becomes this
    bool enlarge = false;  // pictures smaller than the request are enlarged too

    bool active() const { return width > 0 || height > 0 || percent > 0 || longEdge > 0; }
};

// "WxH", "W", "xH" or "N%" into spec (width, height, percent); false for anything else.
bool ParseResizeSpec(const std::string& text, ResizeSpec& spec);

// Resizes picture.image as spec asks (nothing when the spec is inactive). False when the memory
// for the result cannot be had.
bool ResizePicture(Picture& picture, const ResizeSpec& spec);

}  // namespace varnel
