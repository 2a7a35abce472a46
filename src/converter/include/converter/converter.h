// Public interface of the image converter: four operations that decode a picture file of any
// supported format (JPEG, 24-bit BMP, TIFF, PNG, PCX, Photo CD) and write it in one target format.
//
// Paths are Linux paths ('/' separators, UTF-8 bytes). Every operation is synchronous, shows and
// logs nothing, shares no state with other calls and may be called from many threads at once.
//
// A target is written into a new temporary file in the target's folder and renamed over the
// target only once it is complete; a failed conversion never leaves a partial target and never
// damages an existing one. A source may be converted onto its own path.
#pragma once

#include <string>

namespace varnel {

// Result of a conversion; the values are part of the interface.
enum ConvertResult : int {
    ConvertOk = 1,             // the target file was written completely
    ConvertNoSource = -1,      // nothing (no file or folder) exists at the source path
    ConvertUnreadable = -3,    // no reader recognised the source, or its reader failed
    ConvertWriteFailed = -4,   // the target could not be created or written; an existing
                               // target is left as it was
    ConvertOutOfMemory = -5,   // memory ran out (varnel-convert's ConvertPicture only; the four
                               // operations below give -3 or -4 then); nothing was written
    ConvertBadArguments = -7,  // a path is empty or a number out of range; nothing was touched
};

// Short English words for a result ("converted", "no source", ...), for tools and logs.
const char* ConvertResultText(int result);

// Writes a baseline JPEG. quality 1..100, smoothing 0..100; greyscale writes one grey channel.
ConvertResult ConvertToJpeg(const std::string& source, const std::string& target, bool greyscale,
                            int quality, bool optimize, int smoothing);

// Writes an uncompressed 24-bit BMP.
ConvertResult ConvertToBmp(const std::string& source, const std::string& target);

// Writes an uncompressed little-endian TIFF: 24-bit RGB, or 8-bit grey when greyscale is set.
ConvertResult ConvertToTiff(const std::string& source, const std::string& target, bool greyscale);

// Writes an Adam7-interlaced 8-bit RGB PNG; bitsPerPixel must be 24.
ConvertResult ConvertToPng(const std::string& source, const std::string& target, int bitsPerPixel);

// Pictures above this many pixels (width x height) are refused as unreadable before any pixel
// memory is taken. Fuzzing builds take a lower limit, so that each input, however large the
// picture its few bytes claim, decodes within the fuzzer's 1 s and 256 MB under the sanitizers;
// the code on either side of the limit is the same.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr long long kMaxPixels = 1LL << 23;
#else
inline constexpr long long kMaxPixels = 1LL << 28;
#endif

}  // namespace varnel
