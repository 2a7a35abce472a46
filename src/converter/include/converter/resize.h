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

// Sides and percentages above this are refused: no picture the readers accept comes near it.
inline constexpr int kMaxResizeNumber = 1000000;

// "WxH", "W", "xH" or "N%" (whole numbers 1..kMaxResizeNumber, nothing else around them) into
// spec's width, height and percent, replacing what they held; false (spec untouched) for anything
// else, "0x0" and "0%" included.
bool ParseResizeSpec(const std::string& text, ResizeSpec& spec);

struct ResizedSize {
    int width = 0;
    int height = 0;
};

// The size spec gives a width x height picture. Every request of spec is a scale factor (width
// and height: fit inside, proportions kept; percent; longEdge: the longer side), and the smallest
// applies. Without enlarge a factor above 1 keeps the picture's size. The side the factor comes
// from gets the requested number exactly; the other is its side times the factor rounded to the
// nearest whole pixel (halves up), and never below 1. An inactive spec gives the size unchanged.
ResizedSize ResizedSizeOf(const ResizeSpec& spec, int width, int height);

// Resizes picture.image as spec asks (nothing when the spec is inactive). False when the memory
// for the result cannot be had.
bool ResizePicture(Picture& picture, const ResizeSpec& spec);

// Resamples picture.image to width x height with a Lanczos-3 filter applied to the stored
// (sRGB-encoded) values, horizontally then vertically. Grey and 24-bit pictures keep their depth,
// palette pictures become 24-bit, 32-bit pictures with transparency are filtered premultiplied
// (a transparent pixel's colour never bleeds into its neighbours). Nothing when the size is the
// picture's own. False (picture untouched) when the size is refused or the memory cannot be had.
bool ResamplePicture(Picture& picture, int width, int height);

}  // namespace varnel
