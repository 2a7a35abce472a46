// Error manager shared by JpegReader and JpegWriter: libjpeg's error exit jumps back to the step
// that called the library, and no message is ever printed.
#pragma once

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
// jerror.h after jpeglib.h: it needs its types.
#include <jerror.h>

namespace varnel {

struct JpegErrorManager {
    jpeg_error_mgr base{};
    std::jmp_buf jump{};

    // Installs the handlers; returns the jpeg_error_mgr to put into the codec struct.
    jpeg_error_mgr* Install() {
        jpeg_std_error(&base);
        base.error_exit = [](j_common_ptr cinfo) {
            std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
        };
        base.output_message = [](j_common_ptr) {};
        return &base;
    }
};

}  // namespace varnel
