// Reading a whole source into memory, for codecs that decode from a buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "batch/memory_note.h"
#include "codecs/readers/source_file.h"
#include "converter/converter.h"

namespace varnel {

// The largest source that a reader decoding from memory takes in whole: the raw pixels of the
// largest picture allowed, and room for its tags. A compressed picture is smaller than that.
inline constexpr unsigned long long kMaxWholeSourceBytes =
    4ULL * static_cast<unsigned long long>(kMaxPixels) + (16ULL << 20);

// The whole of an open regular file of at most maxBytes bytes, read from its start; false (bytes
// empty) for anything else, a short read or when memory cannot be had.
inline bool ReadWholeFile(std::FILE* file, unsigned long long maxBytes,
                          std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const long long size = FileSize(file);
    if (size <= 0 || static_cast<unsigned long long>(size) > maxBytes) return false;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        NoteMemoryShortage();
        return false;
    }
    if (!ReadAt(file, 0, bytes.data(), bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace varnel
