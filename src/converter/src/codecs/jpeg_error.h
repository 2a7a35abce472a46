// Error manager shared by JpegReader and JpegWriter: libjpeg's error exit jumps back to the step
// that called the library, and no message is ever printed.
#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
// jerror.h after jpeglib.h: it needs its types.
#include <jerror.h>

#include "batch/memory_note.h"

namespace varnel {

struct JpegErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
    // The code of the first warning libjpeg gave (0: none yet) and its text.
    int firstWarningCode = 0;
    char firstWarning[JMSG_LENGTH_MAX] = {};

    // Installs the handlers; returns the jpeg_error_mgr to put into the codec struct.
    jpeg_error_mgr* Install() {
        jpeg_std_error(&base);
        base.error_exit = [](j_common_ptr cinfo) {
            if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY) NoteMemoryShortage();
            std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
        };
        base.output_message = [](j_common_ptr) {};
        base.emit_message = [](j_common_ptr cinfo, int level) {
            if (level >= 0) return;  // a trace message
            auto* self = reinterpret_cast<JpegErrorManager*>(cinfo->err);
            if (self->base.num_warnings++ == 0) {
                self->firstWarningCode = self->base.msg_code;
                self->base.format_message(cinfo, self->firstWarning);
            }
        };
        return &base;
    }
};

}  // namespace varnel
