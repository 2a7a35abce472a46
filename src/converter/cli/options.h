// Command-line parsing and jobs of varnel-convert, kept apart from main() so tests can call them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "converter/convert_picture.h"

namespace varnel {

enum class CliFormat { Jpeg, Png, Bmp, Tiff, WebP, Avif };

struct CliOptions {
    CliFormat format = CliFormat::Jpeg;
    std::vector<std::string> sources;
    std::string target;        // single form
    std::string outputFolder;  // batch form (-o DIR)
    int quality = -1;          // --quality N, 1..100; -1: the format's default
    bool greyscale = false;
    int smoothing = 0;
    bool optimize = true;
    int workers = 0;                  // -j N: files converted at once; 0 means one per processor
    bool skipExisting = false;        // --skip-existing: an output that exists is left alone
    bool dryRun = false;              // --dry-run: tell what would be done, write nothing
    bool overwriteWithinRun = false;  // --overwrite-within-run: a later source may replace an
                                      // output written earlier in the same run
    std::string filesFrom;            // --files-from FILE ("-": standard input), batch form only
    bool nulSeparated = false;        // -0: the list's names end with NUL instead of a line end
    int shardIndex = 0;               // --shard K/N: K
    int shardCount = 0;               // N; 0 when the whole list is converted
    bool lossless = false;            // --lossless (WebP)
    int speed = -1;                   // --speed N (AVIF, 0..10); -1: the encoder's default
    std::uint32_t background = 0xFFFFFF;  // --background COLOUR under transparency (JPEG, BMP)
    bool keepMetadata = true;             // off with --strip (--keep-metadata: as by default)
    bool autoOrient = true;     // off with --no-auto-orient (--auto-orient: as by default)
    bool toSrgb = false;        // --to-srgb
    ResizeSpec resize;          // --resize SPEC, --long-edge N, --enlarge
    bool interlace = false;     // --interlace (PNG)
    int compressionLevel = -1;  // --compression-level N (PNG, 0..9)
    TiffCompression compression = TiffCompression::Deflate;  // --compression KIND (TIFF)
    bool recursive = false;              // -r: folders among the sources stand for their trees
    std::vector<std::string> treeRoots;  // the folders -r took (source_tree.h)
    std::string nameTemplate;            // --name: %s base name, %e extension, %d folder in tree
    bool json = false;                   // --json: a JSON object a file instead of its line
    bool quiet = false;                  // -q: only failures and the summary
    bool verbose = false;                // -v: each line tells the bytes and the time too
};

const char* CliUsage();
// "varnel-convert <version>" and a line end.
std::string CliVersionText();

// A request for information instead of work: --help or -h, or --version, anywhere
// among the arguments (the first one found counts).
enum class CliInfoRequest { None, Help, Version };
CliInfoRequest FindCliInfoRequest(const std::vector<std::string>& args);

// Fills options from the arguments after the program name; false with a message on misuse.
// Options may come anywhere, long ones as "--quality 85" or "--quality=85", short ones bundled
// ("-0qj4"); "--" ends them. The first name is the output FORMAT, in any letter case. Values out
// of their range and options that mean nothing for the chosen format are misuse.
bool ParseCliOptions(const std::vector<std::string>& args, CliOptions& options, std::string& error);

// (source, target) pairs: the single pair, or each source with the output folder + its name
// (--name's template; by default its base name without extension, after its folder inside the
// tree with -r) + the format's extension.
std::vector<std::pair<std::string, std::string>> CliJobs(const CliOptions& options);

// The conversion the options ask for.
ConversionSettings CliConversion(const CliOptions& options);

// The output name of a source by a --name template: %s its base name, %e its extension (without
// the dot), %d its folder inside the tree it came from (empty outside a tree), %% a percent
// sign. A "/" left at either end or doubled by an empty %d is dropped.
std::string ExpandNameTemplate(const std::string& nameTemplate, const std::string& base,
                               const std::string& extension, const std::string& folder);

// Runs the conversion on one pair and returns its result code.
int RunCliJob(const CliOptions& options, const std::string& source, const std::string& target);

}  // namespace varnel
