// Error handlers shared by PngReader and PngWriter: a libpng error jumps back to the step that
// called the library (through png_jmpbuf), and warnings go nowhere.
#pragma once

#include <png.h>

namespace varnel {

[[noreturn]] inline void PngAbortStep(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
inline void PngIgnoreWarning(png_structp, png_const_charp) {}

}  // namespace varnel
