/*
 * Answers every call with ConvertWriteFailed, reading none of its arguments and creating no file.
 */
#include "writers/webp_writer.h"

namespace varnel {

ConvertResult WriteWebP(const std::string& target, const Picture& picture,
                        const ConversionSettings& settings) {
    (void)target;
    (void)picture;
    (void)settings;
    return ConvertWriteFailed;
}

}  // namespace varnel
