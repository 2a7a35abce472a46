// Error handlers shared by PngReader and PngWriter: a libpng error jumps back to the step that
// called the library (through png_jmpbuf), and warnings go nowhere.
#pragma once

#include <png.h>

#include <cstring>

#include "batch/memory_note.h"

namespace varnel {

// libpng's texts for memory it could not have: "Out of memory", "Insufficient memory ...".
[[noreturn]] inline void PngAbortStep(png_structp png, png_const_charp message) {
    if (message != nullptr && std::strstr(message, "emory") != nullptr) NoteMemoryShortage();
    png_longjmp(png, 1);
}
inline void PngIgnoreWarning(png_structp, png_const_charp) {}

// Chunks that hold neither pixels nor colours (texts, Exif, suggested palettes, calibrations) are
// skipped unread: for them libpng would first take memory for whatever length the chunk claims,
// 512 MB for a few bytes of file (it only warns about a chunk above its limit). Before
// png_read_info; may end in libpng's error exit.
inline void SkipChunksWithoutPixels(png_structp png) {
    static constexpr png_byte kSkipped[] = "tEXt\0zTXt\0iTXt\0eXIf\0sPLT\0pCAL\0sCAL";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped, sizeof kSkipped / 5);
}

}  // namespace varnel
