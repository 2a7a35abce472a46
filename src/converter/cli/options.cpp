#include "converter/cli/options.h"

#include <charconv>

#include "converter/converter.h"
#include "core/paths.h"

// The build names the version; a build without it still says something.
#ifndef VARNEL_VERSION
#define VARNEL_VERSION "(version unknown)"
#endif

namespace varnel {
namespace {

bool ParseFormat(const std::string& word, CliFormat& format) {
    if (word == "jpeg" || word == "jpg") {
        format = CliFormat::Jpeg;
    } else if (word == "png") {
        format = CliFormat::Png;
    } else if (word == "bmp") {
        format = CliFormat::Bmp;
    } else if (word == "tiff" || word == "tif") {
        format = CliFormat::Tiff;
    } else if (word == "webp") {
        format = CliFormat::WebP;
    } else if (word == "avif") {
        format = CliFormat::Avif;
    } else {
        return false;
    }
    return true;
}

bool ParseNumber(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// "K/N" with 0 <= K < N.
bool ParseShard(const std::string& text, int& index, int& count) {
    const std::size_t slash = text.find('/');
    return slash != std::string::npos && ParseNumber(text.substr(0, slash), index) &&
           ParseNumber(text.substr(slash + 1), count) && count >= 1 && index >= 0 && index < count;
}

const char* Extension(CliFormat format) {
    switch (format) {
        case CliFormat::Jpeg:
            return ".jpg";
        case CliFormat::Png:
            return ".png";
        case CliFormat::Bmp:
            return ".bmp";
        case CliFormat::Tiff:
            return ".tif";
        case CliFormat::WebP:
            return ".webp";
        case CliFormat::Avif:
            break;
    }
    return ".avif";
}

// "#RRGGBB", "RRGGBB" or one of a few colour names into 0xRRGGBB.
bool ParseColour(const std::string& text, std::uint32_t& colour) {
    if (text == "white") {
        colour = 0xFFFFFF;
        return true;
    }
    if (text == "black") {
        colour = 0;
        return true;
    }
    const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (hex.size() != 6) return false;
    const char* end = hex.data() + hex.size();
    auto [ptr, ec] = std::from_chars(hex.data(), end, colour, 16);
    return ec == std::errc() && ptr == end;
}

OutputFormat OutputFormatOf(CliFormat format) {
    switch (format) {
        case CliFormat::Jpeg:
            return OutputFormat::Jpeg;
        case CliFormat::Png:
            return OutputFormat::Png;
        case CliFormat::Bmp:
            return OutputFormat::Bmp;
        case CliFormat::Tiff:
            return OutputFormat::Tiff;
        case CliFormat::WebP:
            return OutputFormat::WebP;
        case CliFormat::Avif:
            break;
    }
    return OutputFormat::Avif;
}

// The output's base name: the source's name without its extension; a hidden
// file's name such as ".png" is kept whole.
std::string OutputBase(const std::string& path) {
    const std::string name = core::FileNameOf(path);
    std::string base = core::BaseName(name);
    return base.empty() ? name : base;
}

}  // namespace

const char* CliUsage() {
    return "usage: varnel-convert FORMAT SOURCE TARGET [options]\n"
           "       varnel-convert FORMAT -o DIR [SOURCE...] [--files-from FILE [-0]] [options]\n"
           "       varnel-convert --help | --version\n"
           "FORMAT: jpeg png bmp tiff webp avif (sources: JPEG, BMP, TIFF, PNG, PCX, Photo CD,"
           " GIF, WebP, HEIF/HEIC, AVIF)\n"
           "options: --quality N (1..100; JPEG default 100)  --grey (JPEG, TIFF)"
           "  --smoothing N (JPEG, 0..100, default 0)  --no-optimize (JPEG)\n"
           "         --lossless (WebP)  --speed N (AVIF encoder, 0 slowest .. 10 fastest)\n"
           "         --background COLOUR (#RRGGBB under transparent pixels in JPEG and BMP,"
           " default white)\n"
           "         --resize WxH|W|xH|N% (fit inside, proportions kept)  --long-edge N"
           "  --enlarge (also enlarge smaller pictures)\n"
           "         --keep-metadata (EXIF, XMP and ICC profile kept)  --auto-orient (turn upright"
           " by EXIF)  --to-srgb (convert from the ICC profile to sRGB)\n"
           "         -j N (files converted at once, default: the processors this process may use,"
           " within its CPU quota)\n"
           "         --skip-existing (leave an output that exists alone)\n"
           "         --dry-run (tell what would be done, write nothing)\n"
           "         --files-from FILE (more sources, one a line; - reads standard input;"
           " -0: ended by NUL)\n"
           "         --shard K/N (of the sources sorted by name, only those at positions K, K+N,"
           " K+2N, ... counted from 0)\n"
           "         --overwrite-within-run (a later source may replace an output of an earlier"
           " one)\n"
           "exit status: 0 all done (converted or skipped), 1 nothing done (every file failed),"
           " 2 command line\n"
           "  not understood, 3 some files failed, 4 all converted but some sources damaged,"
           " 130 interrupted (Ctrl-C),\n"
           "  128 + the signal when stopped by another: 129 SIGHUP, 141 SIGPIPE (output closed),"
           " 143 SIGTERM\n";
}

std::string CliVersionText() {
    return std::string("varnel-convert ") + VARNEL_VERSION + "\n";
}

CliInfoRequest FindCliInfoRequest(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") return CliInfoRequest::Help;
        if (a == "--version") return CliInfoRequest::Version;
    }
    return CliInfoRequest::None;
}

bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options,
                     std::string& error) {
    if (args.empty() || !ParseFormat(args[0], options.format)) {
        error = args.empty() ? "no format given" : "unknown format '" + args[0] + "'";
        return false;
    }
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if ((a == "--quality" || a == "--smoothing" || a == "-o" || a == "-j" ||
             a == "--files-from" || a == "--shard" || a == "--speed" || a == "--background" ||
             a == "--resize" || a == "--long-edge") &&
            !hasValue) {
            error = a + " needs a value";
            return false;
        }
        if (a == "--quality" || a == "--smoothing") {
            if (!ParseNumber(args[++i], a == "--quality" ? options.quality : options.smoothing)) {
                error = a + " needs a whole number";
                return false;
            }
        } else if (a == "-j") {
            if (!ParseNumber(args[++i], options.workers) || options.workers < 1) {
                error = "-j needs a whole number of at least 1";
                return false;
            }
        } else if (a == "-o") {
            options.outputFolder = args[++i];
        } else if (a == "--files-from") {
            options.filesFrom = args[++i];
            if (options.filesFrom.empty()) {
                error = "--files-from needs a file name (- for standard input)";
                return false;
            }
        } else if (a == "--shard") {
            if (!ParseShard(args[++i], options.shardIndex, options.shardCount)) {
                error = "--shard needs K/N with whole numbers 0 <= K < N, not '" + args[i] + "'";
                return false;
            }
        } else if (a == "--speed") {
            if (!ParseNumber(args[++i], options.speed) || options.speed < 0 || options.speed > 10) {
                error = "--speed needs a whole number from 0 to 10";
                return false;
            }
        } else if (a == "--background") {
            if (!ParseColour(args[++i], options.background)) {
                error = "--background needs a colour as #RRGGBB, not '" + args[i] + "'";
                return false;
            }
        } else if (a == "--resize") {
            if (!ParseResizeSpec(args[++i], options.resize)) {
                error = "--resize needs WxH, W, xH or N% with sizes of at least 1, not '" +
                        args[i] + "'";
                return false;
            }
        } else if (a == "--long-edge") {
            if (!ParseNumber(args[++i], options.resize.longEdge) || options.resize.longEdge < 1) {
                error = "--long-edge needs a whole number of at least 1";
                return false;
            }
        } else if (a == "--enlarge") {
            options.resize.enlarge = true;
        } else if (a == "--lossless") {
            options.lossless = true;
        } else if (a == "--keep-metadata") {
            options.keepMetadata = true;
        } else if (a == "--auto-orient") {
            options.autoOrient = true;
        } else if (a == "--to-srgb") {
            options.toSrgb = true;
        } else if (a == "-0") {
            options.nulSeparated = true;
        } else if (a == "--skip-existing") {
            options.skipExisting = true;
        } else if (a == "--dry-run") {
            options.dryRun = true;
        } else if (a == "--overwrite-within-run") {
            options.overwriteWithinRun = true;
        } else if (a == "--grey") {
            options.greyscale = true;
        } else if (a == "--no-optimize") {
            options.optimize = false;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option '" + a + "'";
            return false;
        } else {
            paths.push_back(a);
        }
    }
    if (options.nulSeparated && options.filesFrom.empty()) {
        error = "-0 needs --files-from";
        return false;
    }
    if (options.outputFolder.empty() && (!options.filesFrom.empty() || options.shardCount > 0)) {
        error =
            std::string(options.filesFrom.empty() ? "--shard" : "--files-from") + " needs -o DIR";
        return false;
    }
    if (options.outputFolder.empty()) {
        if (paths.size() != 2) {
            error = "expected SOURCE and TARGET";
            return false;
        }
        options.target = paths[1];
        paths.pop_back();
    } else if (paths.empty() && options.filesFrom.empty()) {
        error = "no SOURCE given";
        return false;
    }
    options.sources = std::move(paths);
    return true;
}

std::vector<std::pair<std::string, std::string>> CliJobs(const CliOptions& options) {
    std::vector<std::pair<std::string, std::string>> jobs;
    for (const std::string& source : options.sources) {
        std::string target = options.target;
        if (!options.outputFolder.empty()) {
            target = options.outputFolder;
            if (target.back() != '/') target += '/';
            target += OutputBase(source) + Extension(options.format);
        }
        jobs.emplace_back(source, target);
    }
    return jobs;
}

ConversionSettings CliConversion(const CliOptions& options) {
    ConversionSettings settings;
    settings.format = OutputFormatOf(options.format);
    settings.quality = options.quality;
    settings.greyscale = options.greyscale;
    settings.smoothing = options.smoothing;
    settings.optimize = options.optimize;
    settings.lossless = options.lossless;
    settings.speed = options.speed;
    settings.resize = options.resize;
    settings.background = options.background;
    settings.keepMetadata = options.keepMetadata;
    settings.autoOrient = options.autoOrient;
    settings.toSrgb = options.toSrgb;
    return settings;
}

int RunCliJob(const CliOptions& options, const std::string& source, const std::string& target) {
    return ConvertPicture(source, target, CliConversion(options));
}

}  // namespace varnel
