/*
 * Answers every call with ConvertWriteFailed, reading none of its arguments and creating no file.
 */
#include "writers/avif_writer.h"

namespace varnel {

ConvertResult WriteAvif(const std::string& target, const Picture& picture,
                        const ConversionSettings& settings) {
    (void)target;
    (void)picture;
    (void)settings;
    return ConvertWriteFailed;
}

}  // namespace varnel
