// Error handlers shared by PngReader and PngWriter: a libpng error jumps back to the step that
// called the library (through png_jmpbuf), and warnings go nowhere.
#pragma once

#include <png.h>

#include <cstring>

#include "memory_note.h"

namespace varnel {

// libpng's texts for memory it could not have: "Out of memory", "Insufficient memory ...".
[[noreturn]] inline void PngAbortStep(png_structp png, png_const_charp message) {
    if (message != nullptr && std::strstr(message, "emory") != nullptr) NoteMemoryShortage();
    png_longjmp(png, 1);
}
inline void PngIgnoreWarning(png_structp, png_const_charp) {}

}  // namespace varnel
