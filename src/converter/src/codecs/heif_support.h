// Owners of libheif's objects, and the one-time set-up of the library.
#pragma once

#include <libheif/heif.h>

#include <memory>

#include "batch/memory_note.h"

namespace varnel {

// Whether a libheif call succeeded. A failure for want of memory is noted (memory_note.h); one of
// libheif's own limits, which it reports with the same code, is not.
inline bool HeifOk(const heif_error& error) {
    if (error.code == heif_error_Memory_allocation_error &&
        error.subcode != heif_suberror_Security_limit_exceeded) {
        NoteMemoryShortage();
    }
    return error.code == heif_error_Ok;
}

struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};
template <typename T>
using HeifPtr = std::unique_ptr<T, HeifDeleter>;

// Sets libheif up once per process (its codecs' tables), before the first context is made; safe
// to call from several threads at once.
inline void EnsureHeifInit() {
    static const bool done = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)done;
}

}  // namespace varnel
