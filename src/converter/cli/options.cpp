/*
 * Turns the command line into a CliOptions, and that into the run's source and target pairs and
 * its conversion settings. ParseCliOptions lets getopt_long scan the words, stores the options as
 * they come, and then checks them against the format and one another. CliJobs names the outputs
 * through ExpandNameTemplate, and CliConversion copies the picture settings that RunCliJob hands
 * to ConvertPicture. FindCliInfoRequest comes first in main, so that help and version are answered
 * even beside a command line that would be refused. The scan works on getopt's global variables,
 * so two scans must not run at once.
 */
#include "converter/cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "converter/converter.h"
#include "core/paths.h"

// The build names the version; a build without it still says something.
#ifndef VARNEL_VERSION
#define VARNEL_VERSION "(version unknown)"
#endif

namespace varnel {
namespace {

// The word is taken by value because it is lowered in place; format is left as it was when the
// word is unknown. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 0x7F can be in a plain char.
bool ParseFormat(std::string word, CliFormat& format) {
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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

// The whole text must be the number: ptr falls short of end for "80x", and an empty text, a
// leading space, a plus sign or a value too large for int fails as well. On "80x" value has
// already become 80, so callers must not use it after false.
bool ParseNumber(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// "K/N" with 0 <= K < N.
bool ParseShard(const std::string& text, int& index, int& count) {
    // "1/4" gives index 1 and count 4, while "4/4", "/4" and "1/4/2" are refused, the last because
    // "4/2" is no number. Either output may have been written when the result is false.
    const std::size_t slash = text.find('/');
    return slash != std::string::npos && ParseNumber(text.substr(0, slash), index) &&
           ParseNumber(text.substr(slash + 1), count) && count >= 1 && index >= 0 && index < count;
}

// The switch has no default, so a compiler can warn when a new format is not handled; Avif leaves
// it by break, which gives the function a return on every path.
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
    // The colour names are matched in lower case alone; "White" falls through to the hex test and
    // fails there for its length.
    if (text == "white") {
        colour = 0xFFFFFF;
        return true;
    }
    if (text == "black") {
        colour = 0;
        return true;
    }
    const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    // Six digits exactly, so the short form "#FFF" is refused. The length is tested after the "#"
    // is dropped: "#FF8000" and "ff8000" both pass, the digits being read in either case.
    if (hex.size() != 6) return false;
    const char* end = hex.data() + hex.size();
    auto [ptr, ec] = std::from_chars(hex.data(), end, colour, 16);
    return ec == std::errc() && ptr == end;
}

// The command line has its own format type; this is the one place where it is translated into the
// converter's.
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
    // An empty base would leave an output named by its extension alone, so the whole name stands
    // in for it.
    return base.empty() ? name : base;
}

}  // namespace

// The text holds bare % signs (N%, %s, %d), so it must be printed with fputs or as the argument of
// a "%s", as main does, and not as a printf format itself.
const char* CliUsage() {
    return "usage: varnel-convert FORMAT SOURCE TARGET [options]\n"
           "       varnel-convert FORMAT -o DIR [SOURCE...] [--files-from FILE [-0]] [options]\n"
           "       varnel-convert --help | --version\n"
           "FORMAT: jpeg png bmp tiff webp avif, in any letter case (sources: JPEG, BMP, TIFF,"
           " PNG, PCX, Photo CD, GIF, WebP, HEIF/HEIC, AVIF)\n"
           "SOURCE or TARGET - (one-file form): standard input or output. Options go anywhere,"
           " as --opt VALUE or --opt=VALUE;\n"
           "  short ones bundle (-0qj4); -- ends the options. An option that means nothing for"
           " FORMAT is refused.\n"
           "options: --quality N (1..100; JPEG default 85, WebP 80, AVIF 60)  --grey (JPEG, TIFF)"
           "  --smoothing N (JPEG, 0..100, default 0)  --no-optimize (JPEG)\n"
           "         --lossless (WebP)  --speed N (AVIF encoder, 0 slowest .. 10 fastest)\n"
           "         --interlace (PNG, Adam7)  --compression-level N (PNG, zlib 0..9)"
           "  --compression none|lzw|deflate|jpeg (TIFF, default deflate)\n"
           "         --background COLOUR (#RRGGBB under transparent pixels in JPEG and BMP,"
           " default white)\n"
           "         --resize WxH|W|xH|N% (fit inside, proportions kept)  --long-edge N"
           "  --enlarge (also enlarge smaller pictures)\n"
           "         by default the pictures are turned upright by their EXIF orientation and their"
           " tags and ICC profile kept:\n"
           "         --no-auto-orient  --strip (no tags, no profile)  --to-srgb (convert from the"
           " ICC profile to sRGB)\n"
           "         --keep-metadata, --auto-orient (the defaults, still accepted)\n"
           "         -q, --quiet (only the lines of failed files, and the summary)  -v, --verbose"
           " (lines add bytes and time)\n"
           "         -j N (files converted at once, default: the processors this process may use,"
           " within its CPU quota)\n"
           "         -r, --recursive (folders among the sources: their pictures, the tree mirrored"
           " under -o)\n"
           "         --name TEMPLATE (output names: %s base name, %e extension, %d folder in the"
           " tree, %% a %; e.g. %s_small)\n"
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

// Compares whole words and returns for the first match, without checking anything else on the
// line. Neither --help nor --version is in kLongOptions, so ParseCliOptions would refuse them;
// this has to be asked before it.
CliInfoRequest FindCliInfoRequest(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--") break;  // what follows is names, not options
        if (a == "--help" || a == "-h") return CliInfoRequest::Help;
        if (a == "--version") return CliInfoRequest::Version;
    }
    return CliInfoRequest::None;
}

namespace {

// Long options that have no one-letter form get codes above any character.
enum LongOnly {
    // OptionName relies on this start: a code below 256 is taken for the option's letter, and one
    // from 256 up is looked up by name in kLongOptions.
    kQuality = 256,
    kSmoothing,
    kFilesFrom,
    kShard,
    kSpeed,
    kBackground,
    kResize,
    kLongEdge,
    kEnlarge,
    kLossless,
    kKeepMetadata,
    kAutoOrient,
    kToSrgb,
    kSkipExisting,
    kDryRun,
    kOverwriteWithinRun,
    kGrey,
    kNoOptimize,
    kInterlace,
    kCompressionLevel,
    kCompression,
    kNoAutoOrient,
    kStrip,
    kName,
    kJson,
};

// With a null flag pointer getopt_long returns the last column as its code. Entries that end in a
// letter, such as "quiet" with 'q', therefore share the case of their short form in
// ParseCliOptions, and messages name them by that letter. The all-zero entry ends the table for
// getopt_long and must stay last.
const ::option kLongOptions[] = {
    {"quality", required_argument, nullptr, kQuality},
    {"smoothing", required_argument, nullptr, kSmoothing},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"shard", required_argument, nullptr, kShard},
    {"speed", required_argument, nullptr, kSpeed},
    {"background", required_argument, nullptr, kBackground},
    {"resize", required_argument, nullptr, kResize},
    {"long-edge", required_argument, nullptr, kLongEdge},
    {"enlarge", no_argument, nullptr, kEnlarge},
    {"lossless", no_argument, nullptr, kLossless},
    {"keep-metadata", no_argument, nullptr, kKeepMetadata},
    {"auto-orient", no_argument, nullptr, kAutoOrient},
    {"to-srgb", no_argument, nullptr, kToSrgb},
    {"skip-existing", no_argument, nullptr, kSkipExisting},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"overwrite-within-run", no_argument, nullptr, kOverwriteWithinRun},
    {"grey", no_argument, nullptr, kGrey},
    {"no-optimize", no_argument, nullptr, kNoOptimize},
    {"interlace", no_argument, nullptr, kInterlace},
    {"compression-level", required_argument, nullptr, kCompressionLevel},
    {"compression", required_argument, nullptr, kCompression},
    {"no-auto-orient", no_argument, nullptr, kNoAutoOrient},
    {"strip", no_argument, nullptr, kStrip},
    {"name", required_argument, nullptr, kName},
    {"json", no_argument, nullptr, kJson},
    {"recursive", no_argument, nullptr, 'r'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"output", required_argument, nullptr, 'o'},
    {nullptr, 0, nullptr, 0},
};
// The leading ':' makes getopt_long return ':' for a missing value instead of '?', which lets
// ParseCliOptions word the two errors differently. A ':' after a letter means that it takes a
// value, so "-0qj4" is read as -0, -q and -j with 4.
constexpr const char* kShortOptions = ":o:j:0qvr";

// How the command line named an option, for messages: "--quality", "-j".
std::string OptionName(int code) {
    if (code < 256) return std::string("-") + static_cast<char>(code);
    for (const ::option& o : kLongOptions) {
        // The null test skips the table's closing entry, which has no name to build a string from.
        if (o.name != nullptr && o.val == code) return std::string("--") + o.name;
    }
    return "?";
}

// A whole number from `low` to `high`, or a message naming the option and the range.
bool ParseInRange(int code, const char* text, int low, int high, int& value, std::string& error) {
    // The number is stored before its range is tested, so after "--quality 101" value holds 101
    // although the result is false. The caller must stop on false, as ParseCliOptions does.
    if (ParseNumber(text, value) && value >= low && value <= high) return true;
    error = OptionName(code) + " needs a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not '" + text + "'";
    return false;
}

// The words are matched exactly, in lower case, unlike the format word; compression keeps its
// value when none fits.
bool ParseTiffCompression(const std::string& word, TiffCompression& compression) {
    static const std::pair<const char*, TiffCompression> kKinds[] = {
        {"none", TiffCompression::None},
        {"lzw", TiffCompression::Lzw},
        {"deflate", TiffCompression::Deflate},
        {"jpeg", TiffCompression::Jpeg},
    };
    for (const auto& [name, kind] : kKinds) {
        if (word == name) {
            compression = kind;
            return true;
        }
    }
    return false;
}

// A --name template names a file inside the output folder: it is not empty, knows its
// placeholders, and neither starts at the root nor climbs out with "..".
bool NameTemplateUsable(const std::string& text, std::string& error) {
    // The message is set before the tests, so that each early return carries it, and cleared at
    // the end once the template has passed.
    error = "--name needs a template such as %s_small (%s, %e, %d, %%), not '" + text + "'";
    if (text.empty() || text[0] == '/') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // A % needs one of the four letters after it, so a % at the very end is refused as well.
        if (i + 1 == text.size() ||
            std::string_view("sed%").find(text[i + 1]) == std::string::npos) {
            return false;
        }
        // Steps over the second character, so that "%%s" is read as a literal % and an "s", not as
        // a % followed by %s.
        ++i;
    }
    // Goes through the parts between slashes. "a/../b" is refused for its middle part, while "..b"
    // passes because a part has to match as a whole.
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        const std::string part =
            text.substr(start, slash == std::string::npos ? slash : slash - start);
        if (part == ".." || part == ".") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    error.clear();
    return true;
}

// The format's name as messages spell it; Extension gives the one used in file names.
const char* FormatName(CliFormat format) {
    switch (format) {
        case CliFormat::Jpeg:
            return "JPEG";
        case CliFormat::Png:
            return "PNG";
        case CliFormat::Bmp:
            return "BMP";
        case CliFormat::Tiff:
            return "TIFF";
        case CliFormat::WebP:
            return "WebP";
        case CliFormat::Avif:
            break;
    }
    return "AVIF";
}

// The options that mean something for some output formats only, and those formats.
bool MeansSomethingFor(int code, CliFormat format) {
    using F = CliFormat;
    // An option not listed here counts as fit for every format. A new option that one format alone
    // understands needs its case here, or it would be accepted and do nothing for the others.
    switch (code) {
        case kQuality:
            return format == F::Jpeg || format == F::WebP || format == F::Avif;
        case kGrey:
            return format == F::Jpeg || format == F::Tiff;
        case kSmoothing:
        case kNoOptimize:
            return format == F::Jpeg;
        case kInterlace:
        case kCompressionLevel:
            return format == F::Png;
        case kCompression:
            return format == F::Tiff;
        case kLossless:
            return format == F::WebP;
        case kSpeed:
            return format == F::Avif;
        case kBackground:  // the formats without transparency
            return format == F::Jpeg || format == F::Bmp;
        default:
            return true;
    }
}

}  // namespace

// Works in three steps: the scan stores the options, the first operand gives the format, and then
// the checks run that need both. On false, error holds the message and options may be partly
// filled, so it must not be used. The values tested for being given (outputFolder, filesFrom,
// shardCount, nameTemplate) must start out empty or 0.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options,
                     std::string& error) {
    // getopt_long wants a program name first and may reorder the pointers (not the texts).
    std::vector<std::string> texts;
    texts.reserve(args.size() + 1);
    texts.emplace_back("varnel-convert");
    texts.insert(texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers go into the strings of texts, so they are taken after the last string is in
    // place; adding one later could move the strings and leave argv dangling.
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    // Counts the words without the null pointer that closes argv.
    const int argc = static_cast<int>(texts.size());

    ::opterr = 0;
    ::optind = 0;  // starts the scan afresh (GNU)
    // The codes in the order given. They are checked against the format after the scan, because
    // the format may come later, as in "--quality 80 jpeg a.png b.jpg".
    std::vector<int> given;
    for (;;) {
        int index = -1;
        // GNU getopt_long moves the operands behind the options as it goes, which is what lets
        // options stand anywhere. When it returns -1, optind is the index of the first operand.
        const int code = ::getopt_long(argc, argv.data(), kShortOptions, kLongOptions, &index);
        if (code == -1) break;
        // optarg is null for an option without a value, and a std::string must not be built from
        // null.
        const std::string value = ::optarg != nullptr ? ::optarg : "";
        if (code == '?') {
            // An unknown letter is in optopt, which tells it apart inside a bundle such as "-qx".
            // For an unknown long option optopt is 0, and the word just scanned is named instead.
            const std::string name = ::optopt != 0 ? std::string("-") + static_cast<char>(::optopt)
                                                   : std::string(argv[::optind - 1]);
            error = "unknown option '" + name + "'";
            return false;
        }
        if (code == ':') {
            // For a long option optopt holds its code from the table, which OptionName turns back
            // into "--quality"; for a short one it is the letter.
            error = (::optopt != 0 ? OptionName(::optopt) : std::string(argv[::optind - 1])) +
                    " needs a value";
            return false;
        }
        given.push_back(code);
        switch (code) {
            case kQuality:
                if (!ParseInRange(code, ::optarg, 1, 100, options.quality, error)) return false;
                break;
            case kSmoothing:
                if (!ParseInRange(code, ::optarg, 0, 100, options.smoothing, error)) return false;
                break;
            case 'j':
                // 0 is refused here because main reads a worker count of 0 as not given and then
                // takes DefaultWorkerCount.
                if (!ParseInRange(code, ::optarg, 1, 4096, options.workers, error)) return false;
                break;
            case 'o':
                options.outputFolder = value;
                // An empty folder must not get through: the checks below take an empty
                // outputFolder for the one-file form, and CliJobs reads its last character.
                if (value.empty()) {
                    error = "-o needs a folder";
                    return false;
                }
                break;
            case kFilesFrom:
                options.filesFrom = value;
                // An empty name would look like no list at all to the checks below and to main.
                if (value.empty()) {
                    error = "--files-from needs a file name (- for standard input)";
                    return false;
                }
                break;
            case kShard:
                // ParseShard lets no count below 1 pass, so shardCount > 0 later means that
                // --shard was given.
                if (!ParseShard(value, options.shardIndex, options.shardCount)) {
                    error = "--shard needs K/N with whole numbers 0 <= K < N, not '" + value + "'";
                    return false;
                }
                break;
            case kSpeed:
                if (!ParseInRange(code, ::optarg, 0, 10, options.speed, error)) return false;
                break;
            case kBackground:
                if (!ParseColour(value, options.background)) {
                    error = "--background needs a colour as #RRGGBB, not '" + value + "'";
                    return false;
                }
                break;
            case kResize:
                if (!ParseResizeSpec(value, options.resize)) {
                    error = "--resize needs WxH, W, xH or N% with sizes of at least 1, not '" +
                            value + "'";
                    return false;
                }
                break;
            case kLongEdge:
                if (!ParseInRange(code, ::optarg, 1, 1 << 30, options.resize.longEdge, error)) {
                    return false;
                }
                break;
            case kEnlarge:
                options.resize.enlarge = true;
                break;
            case kLossless:
                options.lossless = true;
                break;
            case kKeepMetadata:
                // --keep-metadata and --strip set the same flag, so the later one on the command
                // line wins.
                options.keepMetadata = true;
                break;
            case kAutoOrient:
                options.autoOrient = true;
                break;
            case kToSrgb:
                options.toSrgb = true;
                break;
            case '0':
                options.nulSeparated = true;
                break;
            case kSkipExisting:
                options.skipExisting = true;
                break;
            case kDryRun:
                options.dryRun = true;
                break;
            case kOverwriteWithinRun:
                options.overwriteWithinRun = true;
                break;
            case kGrey:
                options.greyscale = true;
                break;
            case kNoOptimize:
                options.optimize = false;
                break;
            case kInterlace:
                options.interlace = true;
                break;
            case kCompressionLevel:
                if (!ParseInRange(code, ::optarg, 0, 9, options.compressionLevel, error)) {
                    return false;
                }
                break;
            case kCompression:
                if (!ParseTiffCompression(value, options.compression)) {
                    error = "--compression needs none, lzw, deflate or jpeg, not '" + value + "'";
                    return false;
                }
                break;
            case kNoAutoOrient:
                // Shares its flag with --auto-orient; here too the later option wins.
                options.autoOrient = false;
                break;
            case kStrip:
                options.keepMetadata = false;
                break;
            case 'r':
                options.recursive = true;
                break;
            case kJson:
                options.json = true;
                break;
            case kName:
                // NameTemplateUsable has already written the message.
                if (!NameTemplateUsable(value, error)) return false;
                options.nameTemplate = value;
                break;
            case 'q':
                options.quiet = true;
                break;
            case 'v':
                options.verbose = true;
                break;
            // Reached by a code that is in the option tables but has no case above, so a new
            // option needs both.
            default:
                error = "unknown option";
                return false;
        }
    }
    // Copies the operands, from optind up to the closing null pointer, into strings of their own;
    // argv and texts end with this function.
    std::vector<std::string> paths(argv.begin() + ::optind, argv.end() - 1);
    if (paths.empty() || !ParseFormat(paths[0], options.format)) {
        error = paths.empty() ? "no format given" : "unknown format '" + paths[0] + "'";
        return false;
    }
    paths.erase(paths.begin());
    for (const int code : given) {
        // A TIFF's quality is that of its JPEG compression.
        const bool tiffQuality = code == kQuality && options.format == CliFormat::Tiff &&
                                 options.compression == TiffCompression::Jpeg;
        // "tiff --quality 80 --compression jpeg" passes whichever option comes first, as
        // compression is final by now. With another compression the same --quality is refused. The
        // first unfit option on the command line is the one named.
        if (!MeansSomethingFor(code, options.format) && !tiffQuality) {
            error =
                OptionName(code) + " means nothing for " + FormatName(options.format) + " outputs";
            return false;
        }
    }
    if (options.quiet && options.verbose) {
        error = "-q and -v ask for opposite things";
        return false;
    }
    // -0 changes nothing but how the list of --files-from is split, so alone it would be without
    // effect.
    if (options.nulSeparated && options.filesFrom.empty()) {
        error = "-0 needs --files-from";
        return false;
    }
    // These four options choose among many sources or name outputs inside a folder, which the
    // one-file form, with its single given target, has no use for.
    if (options.outputFolder.empty() && (!options.filesFrom.empty() || options.shardCount > 0 ||
                                         options.recursive || !options.nameTemplate.empty())) {
        // When several are given, the message names the first in this order, whatever their order
        // on the command line.
        error = std::string(!options.filesFrom.empty() ? "--files-from"
                            : options.shardCount > 0   ? "--shard"
                            : options.recursive        ? "-r"
                                                       : "--name") +
                " needs -o DIR";
        return false;
    }
    if (options.outputFolder.empty()) {
        // The format is already removed, so "jpeg a.png b.jpg" has exactly two operands left here.
        if (paths.size() != 2) {
            error = "expected SOURCE and TARGET";
            return false;
        }
        // The target is taken off the end, which leaves the source as the single entry of
        // options.sources.
        options.target = paths[1];
        paths.pop_back();
    } else if (paths.empty() && options.filesFrom.empty()) {
        error = "no SOURCE given";
        return false;
    } else if (std::find(paths.begin(), paths.end(), "-") != paths.end()) {
        error = "- (standard input) is a SOURCE of the one-file form only";
        return false;
    }
    // With --files-from this may be empty; main then adds the names of the list and, with -r,
    // expands the folders.
    options.sources = std::move(paths);
    return true;
}

// Values are added to the result and not scanned again, so a base name that holds "%e" keeps it.
// "%d/%s_small" with base "cat" and folder "trip" gives "trip/cat_small"; the output's extension
// is added by CliJobs.
std::string ExpandNameTemplate(const std::string& nameTemplate, const std::string& base,
                               const std::string& extension, const std::string& folder) {
    std::string name;
    for (std::size_t i = 0; i < nameTemplate.size(); ++i) {
        const char c = nameTemplate[i];
        // A % at the very end is kept as a plain character, which also keeps the read of the next
        // character within the template.
        if (c != '%' || i + 1 == nameTemplate.size()) {
            name += c;
            continue;
        }
        switch (nameTemplate[++i]) {
            case 's':
                name += base;
                break;
            case 'e':
                name += extension;
                break;
            case 'd':
                name += folder;
                break;
            default:
                // For "%%" this adds the second %, so one % is left in the name.
                name += nameTemplate[i];
        }
    }
    std::string tidy;
    for (char c : name) {
        // Drops leading and doubled slashes. With an empty folder "%d/%s" expands to "/cat", which
        // becomes "cat" and so stays relative to the output folder.
        if (c == '/' && (tidy.empty() || tidy.back() == '/')) continue;
        tidy += c;
    }
    while (!tidy.empty() && tidy.back() == '/') tidy.pop_back();
    return tidy;
}

// Gives one pair for each source, in the order of options.sources and with repeats kept;
// PlanCliJobs deals with repeats and shared outputs. Without an output folder the target is used
// just as it was given.
std::vector<std::pair<std::string, std::string>> CliJobs(const CliOptions& options) {
    std::vector<std::pair<std::string, std::string>> jobs;
    // With -r the default puts the folder in front, so that sources of one name from different
    // folders of a tree do not meet in one output.
    const std::string nameTemplate = !options.nameTemplate.empty() ? options.nameTemplate
                                     : options.recursive           ? "%d/%s"
                                                                   : "%s";
    for (const std::string& source : options.sources) {
        std::string target = options.target;
        if (!options.outputFolder.empty()) {
            // The folder inside the tree: what lies between the longest root and the name.
            std::string folder;
            std::size_t longest = 0;
            for (const std::string& root : options.treeRoots) {
                // The slash test keeps the root "in" from matching "inbox/a.png", and the size
                // test, made before it, ensures that something follows the slash. Of nested roots
                // "in" and "in/sub" the longer wins, whichever comes first, so "in/sub/a.png" gets
                // an empty folder and not "sub".
                if (root.size() > longest && source.size() > root.size() + 1 &&
                    source.compare(0, root.size(), root) == 0 && source[root.size()] == '/') {
                    longest = root.size();
                    // For the root "in" the source "in/x/y/a.png" gives the folder "x/y".
                    folder = core::FolderOf(source.substr(root.size() + 1));
                    if (folder == ".") folder.clear();
                }
            }
            const std::string name = core::FileNameOf(source);
            const std::string extension = core::SplitExtension(name).extension;
            target = options.outputFolder;
            if (target.back() != '/') target += '/';
            // The extension of the output format is added whatever the template says: "%s.%e"
            // turns "a.png" into "a.png.jpg" for JPEG. The value for %e is passed without its dot.
            target += ExpandNameTemplate(nameTemplate, OutputBase(source),
                                         extension.empty() ? "" : extension.substr(1), folder) +
                      Extension(options.format);
        }
        jobs.emplace_back(source, target);
    }
    return jobs;
}

// main estimates a job's memory with these settings and RunCliJob converts with them, so the two
// agree. A new option that affects the picture must be copied here, or it is parsed without any
// effect; options about the run itself, such as quiet or dryRun, stay out.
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
    settings.pngInterlace = options.interlace;
    settings.pngCompressionLevel = options.compressionLevel;
    settings.tiffCompression = options.compression;
    return settings;
}

// Returns ConvertPicture's result unchanged, which main compares with ConvertOk and
// ConvertUnreadable. The settings are built anew for each call and options is read without being
// changed, so workers can share one CliOptions.
int RunCliJob(const CliOptions& options, const std::string& source, const std::string& target) {
    return ConvertPicture(source, target, CliConversion(options));
}

}  // namespace varnel
