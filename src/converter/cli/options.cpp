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
            break;
    }
    return ".tif";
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
    return "usage: varnel-convert jpeg|png|bmp|tiff SOURCE TARGET [options]\n"
           "       varnel-convert jpeg|png|bmp|tiff -o DIR [SOURCE...] [--files-from FILE [-0]]"
           " [options]\n"
           "       varnel-convert --help | --version\n"
           "options: --quality N (1..100, default 100)  --grey  --smoothing N (0..100, default 0)"
           "  --no-optimize\n"
           "         -j N (files converted at once, default: one per processor)\n"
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
           " 130 interrupted\n";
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
             a == "--files-from" || a == "--shard") &&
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

int RunCliJob(const CliOptions& options, const std::string& source, const std::string& target) {
    switch (options.format) {
        case CliFormat::Jpeg:
            return ConvertToJpeg(source, target, options.greyscale, options.quality,
                                 options.optimize, options.smoothing);
        case CliFormat::Png:
            return ConvertToPng(source, target, 24);
        case CliFormat::Bmp:
            return ConvertToBmp(source, target);
        case CliFormat::Tiff:
            break;
    }
    return ConvertToTiff(source, target, options.greyscale);
}

}  // namespace varnel
