// libtiff plumbing shared by TiffReader and TiffWriter: handles that close themselves and open
// options whose error and warning handlers belong to one handle, so that no process-wide libtiff
// state is ever changed. Nothing is printed; errors are counted in TiffErrors.
#pragma once

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

namespace varnel {

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Errors libtiff reported for one handle, and the text of the first since first was last
// emptied.
struct TiffErrors {
    int count = 0;
    std::string first;
};

// Open options with silent per-handle handlers; errors are counted into the given TiffErrors.
class TiffOptions {
  public:
    explicit TiffOptions(TiffErrors& errors) : options_(TIFFOpenOptionsAlloc()) {
        if (options_ == nullptr) return;
        TIFFOpenOptionsSetErrorHandlerExtR(options_, &OnError, &errors);
        TIFFOpenOptionsSetWarningHandlerExtR(options_, &OnWarning, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options_, kMaxSingleAllocation);
    }
    ~TiffOptions() {
        if (options_ != nullptr) TIFFOpenOptionsFree(options_);
    }
    TiffOptions(const TiffOptions&) = delete;
    TiffOptions& operator=(const TiffOptions&) = delete;

    TIFFOpenOptions* get() const { return options_; }

  private:
    // Largest single buffer libtiff may take for one handle (strips, tiles, tag arrays).
    static constexpr tmsize_t kMaxSingleAllocation = tmsize_t{256} << 20;

    static int OnError(TIFF*, void* data, const char*, const char* format, va_list args) {
        auto* errors = static_cast<TiffErrors*>(data);
        ++errors->count;
        if (errors->first.empty() && format != nullptr) {
            char text[256];
            if (std::vsnprintf(text, sizeof text, format, args) > 0) errors->first = text;
        }
        return 1;  // handled: the process-wide handler is not called
    }
    static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

    TIFFOpenOptions* options_;
};

}  // namespace varnel
