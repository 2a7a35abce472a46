// varnel-convert run as a program: what it writes, the lines and summary it prints, its exit
// status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "converter/cli/failure_reason.h"
#include "converter/cli/run_report.h"
#include "converter/converter.h"
#include "converter/decode.h"
#include "fixtures.h"
#include "tag_fixtures.h"
#include "tags/exif_orientation.h"

namespace varnel {
namespace {

using namespace std::string_literals;

// Runs varnel-convert through a shell in a temporary folder and checks its exit status, its
// printed lines and the files it leaves. Populate or PopulateTwins lays out the sources, Convert
// wraps RunShell, and RunShell brings status and both streams back as a Ran. Tests with several
// cases rebuild the output folder, or remove the output, before the next run, because outputs left
// behind would change or hide its result. Expected bytes come from separate runs or from the
// fixtures. Where a helper program, a mount or a file lease is not to be had, the test concerned
// is skipped.
struct Ran {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Builds the string from the byte range, so NUL bytes and names that are not UTF-8 arrive
// unchanged for the comparisons.
std::string ReadText(const std::string& path) {
    const test::Bytes bytes = test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `shell` (a command line in which $V is varnel-convert) in folder.
Ran RunShell(const std::string& folder, const std::string& shell) {
    // The logs lie beside folder, not in it, so they stay out of a tree of folder itself. For a
    // folder such as dir/pics they do land in dir, and the removal below keeps them out of a later
    // test::Tree(dir.path()).
    const std::string log = folder + ".log";
    // The braces put a whole list such as `a && b` under one redirection; a redirection inside
    // shell still wins for its own command. Folder and program path stand in single quotes, so
    // neither may hold one. V is a plain shell variable, not exported: a nested command has to
    // receive it already expanded.
    const std::string command = "cd '" + folder + "' && V='" VARNEL_CONVERT "' && { " + shell +
                                "; } >'" + log + ".out' 2>'" + log + ".err'";
    Ran ran;
    // std::system gives a wait status, not an exit code. A shell that did not exit normally is
    // reported as -1, which equals none of the statuses the tests expect.
    const int status = std::system(command.c_str());
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.out = ReadText(log + ".out");
    ran.err = ReadText(log + ".err");
    std::filesystem::remove(log + ".out");
    std::filesystem::remove(log + ".err");
    return ran;
}

// args is shell text: it is split into words and its wildcards and quotes are interpreted, so a
// name with a blank needs its own quotes.
Ran Convert(const std::string& folder, const std::string& args) {
    return RunShell(folder, "\"$V\" " + args);
}

test::Bytes Bmp(int width, int height) {
    test::BmpFixture bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.rgb = test::PatternRgb(width, height);
    return test::EncodeBmp(bmp);
}

// in/p0.bmp .. in/p3.bmp, in/p0.png (another picture with p0's name), in/cut.jpg (a JPEG cut
// in half), in/broken.bmp, and an empty out/.
void Populate(const test::TempDir& dir) {
    std::filesystem::create_directories(dir / "in");
    // The program does not create a missing output folder but fails the file, as the runs with `-o
    // gone` and `-o out2` show, so out/ has to be there beforehand.
    std::filesystem::create_directories(dir / "out");
    for (int i = 0; i < 4; ++i) {
        // The sizes are 40x30, 49x37, 58x44 and 67x51, so no two of these sources give the same
        // output.
        test::WriteBytes(dir / ("in/p" + std::to_string(i) + ".bmp"), Bmp(40 + 9 * i, 30 + 7 * i));
    }
    // 20x10 against the 40x30 of p0.bmp: when both compete for one output name, the bytes written
    // tell which source won.
    test::PngFixture png;
    png.width = 20;
    png.height = 10;
    png.samples = test::PatternRgb(20, 10);
    test::WriteBytes(dir / "in/p0.png", test::EncodePng(png));
    // The file begins like a BMP but ends inside the header, so it fails as "not a picture" in a
    // run and as an unreadable header in a dry run.
    test::WriteBytes(dir / "in/broken.bmp", {'B', 'M', 0, 1, 2});
    test::WriteBytes(dir / "big.bmp", Bmp(96, 96));
    // ASSERT_EQ returns from the enclosing function, so a helper that uses it has to return void.
    // The BMP and the whole JPEG are removed again once used, leaving just the cut one.
    ASSERT_EQ(ConvertToJpeg(dir / "big.bmp", dir / "whole.jpg", false, 90, true, 0), ConvertOk);
    std::filesystem::remove(dir / "big.bmp");
    test::Bytes cut = test::ReadBytes(dir / "whole.jpg");
    std::filesystem::remove(dir / "whole.jpg");
    // The first half still holds the JPEG's header and part of its pixel data, so the file
    // converts with a damage notice instead of being refused.
    cut.resize(cut.size() / 2);
    test::WriteBytes(dir / "in/cut.jpg", cut);
}

// The bytes varnel-convert writes for source alone.
test::Bytes ConvertedAlone(const test::TempDir& dir, const std::string& format,
                           const std::string& source) {
    const std::string target = dir / "alone.out";
    // EXPECT and not ASSERT, because an ASSERT cannot stand in a function that returns a value.
    // The absolute target also works as a target from the program's working folder, and its odd
    // ending does no harm as the format is named separately.
    EXPECT_EQ(Convert(dir.path(), format + " " + source + " " + target).status, kExitAllDone);
    test::Bytes bytes = test::ReadBytes(target);
    std::filesystem::remove(target);
    return bytes;
}

// Statuses follow from the counts: nothing converted gives kExitNothingDone, a mix of converted
// and failed gives kExitSomeFailed, and a damaged source counts as converted yet turns the status
// into kExitDamaged. A command line or list that is not understood gives kExitUsage.
TEST(CliRunTest, ExitStatusAndSummaryTellHowTheRunEnded) {
    test::TempDir dir;
    Populate(dir);
    struct Case {
        const char* args;
        int status;
        const char* summary;  // the start of standard error
    } cases[] = {
        {"png -o out in/p0.bmp", kExitAllDone,
         "varnel-convert: 1 converted, 0 skipped, 0 failed, "},
        {"png -o out in/p0.bmp in/none.bmp", kExitSomeFailed,
         "varnel-convert: 1 converted, 0 skipped, 1 failed, "},
        {"png -o out in/none.bmp in/broken.bmp", kExitNothingDone,
         "varnel-convert: 0 converted, 0 skipped, 2 failed, "},
        {"bmp in/none.bmp out/x.bmp", kExitNothingDone,
         "varnel-convert: 0 converted, 0 skipped, 1 failed, "},
        {"png -o out in/cut.jpg in/p1.bmp", kExitDamaged,
         "varnel-convert: 2 converted (1 from damaged source), 0 skipped, 0 failed, "},
        {"png -o out in/p0.bmp --shard 3/3", kExitUsage, "varnel-convert: --shard needs K/N"},
        {"png -o out --files-from missing.txt", kExitUsage,
         "varnel-convert: cannot open the list of files 'missing.txt': "},
        {"png -o out --files-from in", kExitUsage,
         "varnel-convert: cannot read the list of files 'in': "},
        {"png -o out in/p0.bmp -0", kExitUsage, "varnel-convert: -0 needs --files-from"},
    };
    for (const Case& c : cases) {
        // Without a fresh out/, an output of the case before would break the check that a usage
        // error writes nothing.
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directories(dir / "out");
        const Ran ran = Convert(dir.path(), c.args);
        EXPECT_EQ(ran.status, c.status) << c.args << "\n" << ran.err;
        // rfind with position 0 can match at the very start only, so a result of 0 means "begins
        // with" and anything else is npos. The rest of the summary is left unchecked. The same
        // idiom serves in the tests below.
        EXPECT_EQ(ran.err.rfind(c.summary, 0), 0u) << c.args << "\n" << ran.err;
        if (c.status == kExitUsage) {
            // Some of these command lines name a good source, in/p0.bmp; the refusal has to come
            // before that source is converted.
            EXPECT_TRUE(test::Tree(dir / "out").empty()) << c.args;
        } else {
            // Standard error is no terminal: the summary is all it holds.
            EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << c.args << "\n" << ran.err;
            // A carriage return would belong to the progress line, which is rewritten in place on
            // a terminal.
            EXPECT_EQ(ran.err.find('\r'), std::string::npos) << c.args;
        }
    }
}

// True when text holds word as a whole (not as the start of a longer option).
bool Mentions(const std::string& text, const std::string& word) {
    // A hit inside a longer option is passed over and the search goes on one character later. For
    // "--strip" in "--strip-gps, --strip" the first hit is followed by '-' and rejected, the
    // second ends the text and counts. What stands before the word is not looked at.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const char next = at + word.size() < text.size() ? text[at + word.size()] : ' ';
        // std::isalnum is undefined for negative values, which a plain char can have for bytes
        // outside ASCII; hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(next)) && next != '-') return true;
    }
    return false;
}

// --help and the manual page both name every option and every exit status.
TEST(CliRunTest, HelpAndManualPageTellEveryOptionAndExitStatus) {
    test::TempDir dir;
    const std::string help = Convert(dir.path(), "--help").out;
    // The manual's lines in bold (options, exit statuses), with its escaped hyphens plain.
    std::string manual;
    std::istringstream page(ReadText(VARNEL_TEST_DATA "/../../data/varnel-convert.1"));
    for (std::string line; std::getline(page, line);) {
        // The prefix ".B" also takes in macros such as .BR and .BI. getline drops the line end,
        // and it is put back because the status check below searches for ".B N" followed by one.
        if (line.rfind(".B", 0) == 0) manual += line + "\n";
    }
    // Erasing one character at the hit removes the backslash and leaves the hyphen, so "\-\-grey"
    // becomes "--grey". Each pass takes one backslash away, so the loop ends.
    for (std::size_t at; (at = manual.find("\\-")) != std::string::npos;) manual.erase(at, 1);
    // This list is kept by hand: a new option is checked in both texts once its word is added
    // here.
    for (const char* word : {"--quality",
                             "--grey",
                             "--smoothing",
                             "--no-optimize",
                             "-j",
                             "--skip-existing",
                             "--dry-run",
                             "--files-from",
                             "-0",
                             "--shard",
                             "--overwrite-within-run",
                             "--version",
                             "--resize",
                             "--long-edge",
                             "--enlarge",
                             "--background",
                             "--keep-metadata",
                             "--auto-orient",
                             "--to-srgb",
                             "--lossless",
                             "--speed",
                             "--strip",
                             "--no-auto-orient",
                             "--interlace",
                             "--compression-level",
                             "--compression",
                             "--recursive",
                             "--name",
                             "--quiet",
                             "--strip-gps",
                             "--json",
                             "--verbose"}) {
        EXPECT_TRUE(Mentions(help, word)) << word;
        EXPECT_TRUE(Mentions(manual, word)) << word;
    }
    // The codes come from ReasonCodes() itself, so a new one fails here until both the help and
    // the manual name it.
    for (const ReasonCode& reason : ReasonCodes()) {
        EXPECT_TRUE(Mentions(help, reason.code)) << reason.code;
        EXPECT_TRUE(Mentions(manual, reason.code)) << reason.code;
    }
    for (int status : {kExitAllDone, kExitNothingDone, kExitUsage, kExitSomeFailed, kExitDamaged,
                       kExitInterrupted, kExitTryAgain}) {
        const std::string number = std::to_string(status);
        // The blanks, and in the manual the macro and the line end, keep a short number from being
        // found inside a longer one, such as the 1 in 130.
        EXPECT_NE(help.find(" " + number + " "), std::string::npos) << number;
        EXPECT_NE(manual.find(".B " + number + "\n"), std::string::npos) << number;
    }
}

TEST(CliRunTest, SkipExistingLeavesOutputsAloneAndARerunDoesNothing) {
    test::TempDir dir;
    Populate(dir);
    ASSERT_EQ(Convert(dir.path(), "png -o out in/p0.bmp in/p1.bmp").status, kExitAllDone);
    // One byte that is no PNG stands in for the output. It must survive, which shows that skipping
    // goes by the file's existence, not by its content, and that the file was not rewritten with
    // equal bytes.
    test::WriteBytes(dir / "out/p0.png", {'x'});
    const std::string args = "png --skip-existing -o out in/p0.bmp in/p1.bmp in/p2.bmp";
    Ran ran = Convert(dir.path(), args);
    // Skipped files are no failures: two skipped and one converted still end with kExitAllDone.
    EXPECT_EQ(ran.status, kExitAllDone);
    EXPECT_EQ(ran.out,
              "in/p0.bmp -> out/p0.png: skipped, output exists\n"
              "in/p1.bmp -> out/p1.png: skipped, output exists\n"
              "in/p2.bmp -> out/p2.png: converted\n");
    EXPECT_EQ(test::ReadBytes(dir / "out/p0.png"), test::Bytes{'x'});
    // Taken when all three outputs exist, so the same command now has nothing to do: 3 skipped,
    // and names and bytes in the folder stay as they are.
    const auto tree = test::Tree(dir.path());
    ran = Convert(dir.path(), args);
    EXPECT_EQ(ran.status, kExitAllDone);
    EXPECT_EQ(ran.err.rfind("varnel-convert: 0 converted, 3 skipped, 0 failed, ", 0), 0u)
        << ran.err;
    EXPECT_TRUE(test::Tree(dir.path()) == tree);
}

TEST(CliRunTest, DryRunTellsWhatWouldHappenAndWritesNothing) {
    test::TempDir dir;
    Populate(dir);
    // An output that exists already makes the two cases differ: "would replace" without
    // --skip-existing, "would skip" with it.
    test::WriteBytes(dir / "out/p1.png", {'x'});
    test::WriteBytes(dir / "in/disc.pcd", test::EncodePhotoCd(90, 100, 110));
    // Thirteen bytes: the GIF signature, a 4x4 screen and no picture after it. The dry run still
    // says "would convert", since it judges the header and not the pixels.
    test::WriteBytes(dir / "in/anim.gif", {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0});
    const std::string sources =
        " in/p0.bmp in/p1.bmp in/disc.pcd in/broken.bmp in/anim.gif in/none.bmp in/p0.png";
    // These lines are the same with and without --skip-existing. The last one fails because
    // in/p0.bmp, earlier in the list, has already claimed out/p0.png.
    const std::string rest =
        "in/broken.bmp -> out/broken.png: would fail, the source's header is not readable\n"
        "in/anim.gif -> out/anim.png: would convert\n"
        "in/none.bmp -> out/none.png: would fail, no such source\n"
        "in/p0.png -> out/p0.png: would fail, same output as in/p0.bmp\n";
    struct Case {
        std::string args;
        std::string out;
    } cases[] = {
        {"png --dry-run -o out" + sources,
         "in/p0.bmp -> out/p0.png: would convert\nin/p1.bmp -> out/p1.png: would replace\n"
         "in/disc.pcd -> out/disc.png: would convert\n" +
             rest},
        {"png --dry-run --skip-existing -o out" + sources,
         "in/p0.bmp -> out/p0.png: would convert\n"
         "in/p1.bmp -> out/p1.png: would skip, output exists\n"
         "in/disc.pcd -> out/disc.png: would convert\n" +
             rest},
    };
    const auto tree = test::Tree(dir.path());
    for (const Case& c : cases) {
        const Ran ran = Convert(dir.path(), c.args);
        // Predicted failures count in the exit status just as real ones do, so a script can test a
        // dry run's status.
        EXPECT_EQ(ran.status, kExitSomeFailed) << c.args;
        EXPECT_EQ(ran.out, c.out) << c.args;
        EXPECT_EQ(ran.err.rfind("varnel-convert: dry run, nothing written: ", 0), 0u) << ran.err;
        EXPECT_TRUE(test::Tree(dir.path()) == tree) << c.args;
    }
    // The output folder must exist and take files, as the real run needs.
    const Ran missing = Convert(dir.path(), "png --dry-run -o gone in/p0.bmp");
    // The single file would fail, so the status is kExitNothingDone, as it would be for a real run
    // in which nothing is converted.
    EXPECT_EQ(missing.status, kExitNothingDone);
    EXPECT_EQ(missing.out,
              "in/p0.bmp -> gone/p0.png: would fail, the output folder gone does not exist\n");
}

TEST(CliRunTest, FilesFromAddsListedSourcesFromAFileOrStandardInput) {
    test::TempDir dir;
    Populate(dir);
    // A name with a line end inside cannot be told in a list of lines; it needs the NUL-separated
    // form.
    test::WriteBytes(dir / "in/two\nlines.bmp", Bmp(8, 8));
    // The s suffix makes a std::string of the literal's full length. Built from a plain char
    // pointer, the string would stop at the first NUL and lose the second name.
    const std::string nulList = "in/p1.bmp\0in/two\nlines.bmp\0"s;
    test::WriteBytes(dir / "nul.list", test::Bytes(nulList.begin(), nulList.end()));
    test::WriteBytes(dir / "lines.list", {'i', 'n', '/', 'p', '2', '.', 'b', 'm', 'p', '\n'});
    struct Case {
        // Whole shell lines instead of arguments, because these cases need pipes and input
        // redirection. The first one also shows that listed sources are added to those on the
        // command line.
        const char* shell;
        std::vector<std::string> outputs;
    } cases[] = {
        {"\"$V\" bmp -o out in/p0.bmp --files-from lines.list", {"p0.bmp", "p2.bmp"}},
        {"\"$V\" bmp -o out --files-from - < lines.list", {"p2.bmp"}},
        {"\"$V\" bmp -o out -0 --files-from nul.list", {"p1.bmp", "two\nlines.bmp"}},
        {"find in -name 'p[23].bmp' -print0 | \"$V\" bmp -o out --files-from - -0",
         {"p2.bmp", "p3.bmp"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directories(dir / "out");
        const Ran ran = RunShell(dir.path(), c.shell);
        EXPECT_EQ(ran.status, kExitAllDone) << c.shell << "\n" << ran.err;
        std::vector<std::string> outputs;
        // The tree is a map sorted by name, so the expected names are sorted too, whatever order
        // find prints its files in.
        for (const auto& [name, bytes] : test::Tree(dir / "out")) outputs.push_back(name);
        EXPECT_EQ(outputs, c.outputs) << c.shell;
    }
}

TEST(CliRunTest, TwoSourcesForOneOutputAndDamagedSourcesAreToldInTheirLines) {
    test::TempDir dir;
    Populate(dir);
    // What each p0 gives on its own. Comparing out/p0.jpg with these two tells which source it was
    // made from: the first in the list normally, the last with --overwrite-within-run, and the
    // first again when two workers run.
    const test::Bytes fromBmp = ConvertedAlone(dir, "jpeg", "in/p0.bmp");
    const test::Bytes fromPng = ConvertedAlone(dir, "jpeg", "in/p0.png");
    struct Case {
        const char* args;
        int status;
        const char* out;
        const test::Bytes* output;
    } cases[] = {
        {"jpeg -o out in/p0.bmp in/p0.png", kExitSomeFailed,
         "in/p0.bmp -> out/p0.jpg: converted\n"
         "in/p0.png -> out/p0.jpg: not converted, same output as in/p0.bmp\n",
         &fromBmp},
        {"jpeg -o out in/p0.bmp in/p0.png --overwrite-within-run", kExitAllDone,
         "in/p0.bmp -> out/p0.jpg: converted\nin/p0.png -> out/p0.jpg: converted\n", &fromPng},
        {"jpeg -o out in/p0.png in/p0.bmp -j 2", kExitSomeFailed,
         "in/p0.png -> out/p0.jpg: converted\n"
         "in/p0.bmp -> out/p0.jpg: not converted, same output as in/p0.png\n",
         &fromPng},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directories(dir / "out");
        const Ran ran = Convert(dir.path(), c.args);
        EXPECT_EQ(ran.status, c.status) << c.args;
        EXPECT_EQ(ran.out, c.out) << c.args;
        EXPECT_EQ(test::ReadBytes(dir / "out/p0.jpg"), *c.output) << c.args;
    }
    const Ran cut = Convert(dir.path(), "png -o out in/cut.jpg");
    EXPECT_EQ(cut.status, kExitDamaged);
    // Just the beginning is compared, as the text after the colon describes the damage in the
    // decoder's terms.
    EXPECT_EQ(cut.out.rfind("in/cut.jpg -> out/cut.png: converted, source damaged: ", 0), 0u)
        << cut.out;
    RasterImage image;
    // The status reports damage, yet the output itself has to be a whole picture that decodes
    // without complaint.
    EXPECT_EQ(DecodeImageFile(dir / "out/cut.png", image), ConvertOk);
}

// "-" reads standard input or writes standard output (the file's line then goes to standard
// error); -q keeps only the lines of files that failed; -v adds the sizes and the time.
TEST(CliRunTest, StandardStreamsQuietAndVerbose) {
    test::TempDir dir;
    Populate(dir);
    // The first command sends its standard output to piped.png, so ran.out holds the second
    // command's line alone. With && the status is 0 only if both conversions succeed.
    Ran ran = RunShell(dir.path(),
                       "\"$V\" png - - <in/p0.bmp >piped.png && \"$V\" png in/p0.bmp named.png");
    EXPECT_EQ(ran.status, kExitAllDone) << ran.err;
    EXPECT_NE(ran.err.find("- -> -: converted\n"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out, "in/p0.bmp -> named.png: converted\n");
    // Reading and writing through streams must give the same bytes as the named files; a status
    // line mixed into the picture data would show here.
    EXPECT_EQ(test::ReadBytes(dir / "piped.png"), test::ReadBytes(dir / "named.png"));

    ran = RunShell(dir.path(), "\"$V\" png - - <in/broken.bmp >piped.png");
    EXPECT_EQ(ran.status, kExitNothingDone);
    // The shell empties piped.png before the program starts, so the file exists in any case and
    // its size is what has to be checked.
    EXPECT_TRUE(test::ReadBytes(dir / "piped.png").empty()) << "nothing written for a failure";

    ran = Convert(dir.path(), "png -q -o out in/p1.bmp in/broken.bmp in/p2.bmp");
    EXPECT_EQ(ran.status, kExitSomeFailed);
    // p1.bmp converts and is not mentioned, the broken file keeps its line, and the summary on
    // standard error still counts the 2 converted files.
    EXPECT_EQ(ran.out.find("p1.bmp"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("in/broken.bmp -> out/broken.png: "), std::string::npos) << ran.out;
    EXPECT_NE(ran.err.find("2 converted"), std::string::npos) << ran.err;

    ran = Convert(dir.path(), "png --verbose -o out in/p3.bmp");
    // The sizes are read from the files on disk after the run, so the line is checked against what
    // was really written. The time behind them varies, hence the comparison of the beginning only.
    const std::string size = std::to_string(test::ReadBytes(dir / "in/p3.bmp").size());
    const std::string written = std::to_string(test::ReadBytes(dir / "out/p3.png").size());
    EXPECT_EQ(ran.out.rfind(
                  "in/p3.bmp -> out/p3.png: converted (" + size + " -> " + written + " bytes, ", 0),
              0u)
        << ran.out;
}

// What the output files hold by default and with the layout options: PNG rows in order unless
// --interlace, at the zlib level asked; TIFF deflate-compressed unless --compression says
// otherwise; every layout gives back the source's pixels (JPEG in TIFF closely).
TEST(CliRunTest, OutputLayoutsAndTheirDefaults) {
    test::TempDir dir;
    Populate(dir);
    const auto interlaced = [&](const std::string& name) {
        // The offset is 8 bytes of signature, 4 of chunk length and 4 of chunk type, then width
        // and height (8), bit depth, colour type, compression and filter (4): 8 + 4 + 4 + 8 + 4 =
        // 28. at() throws on a file too short for it.
        return test::ReadBytes(dir / name).at(28);  // the IHDR's interlace method
    };
    ASSERT_EQ(Convert(dir.path(), "png in/p3.bmp plain.png").status, kExitAllDone);
    ASSERT_EQ(Convert(dir.path(), "png --interlace in/p3.bmp adam7.png").status, kExitAllDone);
    ASSERT_EQ(Convert(dir.path(), "png --compression-level 0 in/p3.bmp stored.png").status,
              kExitAllDone);
    EXPECT_EQ(interlaced("plain.png"), 0);
    EXPECT_EQ(interlaced("adam7.png"), 1);
    // Level 0 stores the pixel data uncompressed, so its file has to be larger than the default
    // one; if the level were ignored, both would have the same size.
    EXPECT_GT(test::ReadBytes(dir / "stored.png").size(),
              test::ReadBytes(dir / "plain.png").size());

    RasterImage source;
    ASSERT_EQ(DecodeImageFile(dir / "in/p3.bmp", source), ConvertOk);
    const struct {
        const char* options;
        int compression;  // the TIFF tag's value
        double leeway;    // mean difference of a sample
    } cases[] = {
        {"", COMPRESSION_ADOBE_DEFLATE, 0},
        {"--compression none", COMPRESSION_NONE, 0},
        {"--compression=lzw", COMPRESSION_LZW, 0},
        {"--compression deflate", COMPRESSION_ADOBE_DEFLATE, 0},
        // The pattern is all edges, hard on JPEG; a wrong decode would be off by about 85.
        {"--compression jpeg --quality 95", COMPRESSION_JPEG, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // With the previous case's file gone, a run that writes nothing cannot pass on an older
        // result.
        std::filesystem::remove(dir / "out.tif");
        ASSERT_EQ(Convert(dir.path(), "tiff "s + c.options + " in/p3.bmp out.tif").status,
                  kExitAllDone);
        // The pointer closes the file at the end of the pass, before the next one removes it; a
        // null from a failed open is not passed to TIFFClose.
        std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen((dir / "out.tif").c_str(), "r"),
                                                   &TIFFClose);
        ASSERT_NE(tif, nullptr);
        // TIFFGetField takes variable arguments and stores a 16-bit value for this tag, so the
        // variable must have just that type.
        uint16_t compression = 0;
        TIFFGetField(tif.get(), TIFFTAG_COMPRESSION, &compression);
        EXPECT_EQ(compression, c.compression);
        RasterImage output;
        ASSERT_EQ(DecodeImageFile(dir / "out.tif", output), ConvertOk);
        ASSERT_EQ(output.width(), source.width());
        double sum = 0;
        for (int y = 0; y < source.height(); ++y) {
            for (std::size_t i = 0; i < source.rowBytes(); ++i) {
                sum += std::abs(source.Row(y)[i] - output.Row(y)[i]);
            }
        }
        // The sum divided by the number of sample bytes is the mean difference. With a leeway of 0
        // a single differing byte fails the case; the cast makes the product a double, so it
        // cannot overflow an integer.
        EXPECT_LE(sum / (static_cast<double>(source.rowBytes()) * source.height()), c.leeway);
    }
    EXPECT_EQ(Convert(dir.path(), "tiff --quality 80 in/p3.bmp q.tif").status, kExitUsage)
        << "a TIFF's quality is that of its JPEG compression";
    // --compression belongs to TIFF, so asking it of a PNG is a usage error, as is a compression
    // name the program does not know.
    EXPECT_EQ(Convert(dir.path(), "png --compression lzw in/p3.bmp x.png").status, kExitUsage);
    EXPECT_EQ(Convert(dir.path(), "tiff --compression zip in/p3.bmp x.tif").status, kExitUsage);
}

// Today's defaults of varnel-convert: JPEG at quality 85, pictures turned upright by their EXIF
// orientation, tags and the ICC profile kept; --quality, --no-auto-orient and --strip ask for
// the rest, and the options of before (--keep-metadata, --auto-orient) still mean what they did.
TEST(CliRunTest, DefaultsTurnUprightKeepTagsAndWriteQuality85) {
    test::TempDir dir;
    test::JpegFixture layout;
    layout.width = 7;  // neither square nor symmetric
    layout.height = 4;
    layout.samples = test::PatternRgb(layout.width, layout.height);
    test::ExifFixture exif;
    // Orientation 6 asks for a quarter turn, so the 7x4 picture is 4 wide once upright. The width
    // alone therefore tells whether the pixels were turned.
    exif.orientation = 6;
    const test::Bytes profile = test::SrgbProfile("kept profile");
    layout.markers = {test::ExifMarker(test::BuildExif(exif)), test::IccMarker(profile, 1, 1)};
    test::WriteBytes(dir / "portrait.jpg", test::EncodeJpeg(layout));

    // The defaults mean "not found": width 0 if the picture does not decode, orientation -1 if it
    // has no EXIF block. A failed look thus meets none of the expected rows.
    struct Seen {
        int width = 0, orientation = -1;
        bool profile = false;
    };
    const auto look = [&](const std::string& name) {
        Seen seen;
        RasterImage image;
        if (DecodeImageFile(dir / name, image) != ConvertOk) return seen;
        seen.width = image.width();
        for (const test::JpegMarker& m : test::JpegMarkers(test::ReadBytes(dir / name))) {
            if (m.code == JPEG_APP0 + 2) seen.profile = true;
            // APP1 is shared by EXIF and XMP. An EXIF block starts with "Exif" and two NUL bytes,
            // an XMP one with a different name, so the first letter separates them; the size check
            // leaves at least one byte behind that prefix.
            if (m.code == JPEG_APP0 + 1 && m.data.size() > 6 && m.data[0] == 'E') {
                const std::vector<std::uint8_t> block(m.data.begin() + 6, m.data.end());
                seen.orientation = FindExifOrientation(block).value;
            }
        }
        return seen;
    };
    // A turned picture carries orientation 1, else a viewer would turn it a second time. --strip
    // drops the tags but still turns the pixels: width 4 with no EXIF. With --no-auto-orient the
    // width stays 7, and the tag stays 6 unless it is stripped.
    const struct {
        const char* options;
        int width, orientation;
        bool profile;
    } cases[] = {
        {"", 4, 1, true},
        {"--keep-metadata --auto-orient", 4, 1, true},
        {"--no-auto-orient", 7, 6, true},
        {"--strip", 4, -1, false},
        {"--strip --no-auto-orient", 7, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ASSERT_EQ(Convert(dir.path(), "jpeg "s + c.options + " portrait.jpg out.jpg").status,
                  kExitAllDone);
        const Seen seen = look("out.jpg");
        EXPECT_EQ(seen.width, c.width);
        EXPECT_EQ(seen.orientation, c.orientation);
        EXPECT_EQ(seen.profile, c.profile);
    }
    ASSERT_EQ(Convert(dir.path(), "jpeg --strip portrait.jpg default.jpg").status, kExitAllDone);
    ASSERT_EQ(Convert(dir.path(), "jpeg --strip --quality 85 portrait.jpg q85.jpg").status,
              kExitAllDone);
    ASSERT_EQ(Convert(dir.path(), "jpeg --strip --quality 100 portrait.jpg q100.jpg").status,
              kExitAllDone);
    EXPECT_EQ(test::ReadBytes(dir / "default.jpg"), test::ReadBytes(dir / "q85.jpg"));
    // Guards the line above: if --quality had no effect, the default would equal the file of
    // quality 85 without being 85.
    EXPECT_NE(test::ReadBytes(dir / "default.jpg"), test::ReadBytes(dir / "q100.jpg"));
}

// -r takes folders as sources and mirrors their trees under -o, never following a symbolic link
// out of the tree; --name names the outputs by a template.
TEST(CliRunTest, FolderTreesAndNameTemplates) {
    test::TempDir dir;
    const test::Bytes bmp = Bmp(12, 8);
    for (const char* name :
         {"in/a/x.bmp", "in/b/x.bmp", "in/b/c/Y.BMP", "outside.bmp", "elsewhere/z.bmp"}) {
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        test::WriteBytes(dir / name, bmp);
    }
    // A file that is not a picture is passed over when a folder is walked: it gets no output, and
    // the run still ends with kExitAllDone.
    test::WriteBytes(dir / "in/notes.txt", {'n'});
    // Three links: to a file outside the tree, to a file inside it and to a folder outside it.
    // Among them the one pointing inside alone yields an output, link-in.png.
    ASSERT_EQ(::symlink("../outside.bmp", (dir / "in/link-out.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("a/x.bmp", (dir / "in/link-in.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("../elsewhere", (dir / "in/folder-link").c_str()), 0);
    std::filesystem::create_directories(dir / "out");

    Ran ran = Convert(dir.path(), "png -r -o out in/");
    EXPECT_EQ(ran.status, kExitAllDone) << ran.out << ran.err;
    std::vector<std::string> written;
    for (const auto& [name, bytes] : test::Tree(dir / "out")) written.push_back(name);
    // Paths are taken from below in/, and the ending .BMP in capitals is recognised. The order is
    // that of the tree's names, in which "b/c/Y.png" comes before "b/x.png".
    EXPECT_EQ(written,
              (std::vector<std::string>{"a/x.png", "b/c/Y.png", "b/x.png", "link-in.png"}));

    std::filesystem::create_directories(dir / "named");
    ran = Convert(dir.path(), "png -o named --name %s_small in/a/x.bmp");
    EXPECT_EQ(ran.out, "in/a/x.bmp -> named/x_small.png: converted\n");
    ran = Convert(dir.path(), "png -r -o named --name=%d/%e/%s in");
    EXPECT_EQ(ran.status, kExitAllDone) << ran.out << ran.err;
    // For in/b/c/Y.BMP, %d gives b/c, %e gives BMP with its capitals and %s gives Y. The missing
    // folders under named/ are made on the way.
    EXPECT_TRUE(test::Exists(dir / "named/b/c/BMP/Y.png"));
    // A file directly in the source folder has an empty %d, and the slash after it must not make
    // the output path absolute.
    EXPECT_TRUE(test::Exists(dir / "named/bmp/link-in.png"));

    // Refused before any work: templates that lead out of the output folder, an unknown letter
    // after %, and a folder tree with a single file as its target.
    for (const char* bad :
         {"png -o named --name ../x in/a/x.bmp", "png -o named --name /tmp/x in/a/x.bmp",
          "png -o named --name %q in/a/x.bmp", "png -r in/a out.png"}) {
        EXPECT_EQ(Convert(dir.path(), bad).status, kExitUsage) << bad;
    }
}

// A TIFF whose strip fails part-way converts as a damaged source, as a cut JPEG does; a FIFO is
// refused at once, never opened (reading it would wait for a writer), by the run and the dry run.
TEST(CliRunTest, DamagedTiffIsToldAndAFifoRefusedAtOnce) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "in");
    test::WriteTiffWithBadStrip(dir / "in/bad.tif", 9, 20);
    const Ran bad = Convert(dir.path(), "png in/bad.tif bad.png");
    EXPECT_EQ(bad.status, kExitDamaged);
    EXPECT_EQ(bad.out.rfind("in/bad.tif -> bad.png: converted, source damaged: ", 0), 0u)
        << bad.out;
    EXPECT_TRUE(test::Exists(dir / "bad.png"));

    ASSERT_EQ(::mkfifo((dir / "in/pipe.png").c_str(), 0644), 0);
    // The third run puts the FIFO beside a damaged TIFF with two workers, so a refused source is
    // also tried while another job is in the batch.
    for (const char* args : {"png in/pipe.png out.png", "png in/pipe.png out.png --dry-run",
                             "png -o . in/pipe.png in/bad.tif -j 2"}) {
        SCOPED_TRACE(args);
        // Were the FIFO opened for reading, the run would wait here until timeout ends it.
        const Ran ran = RunShell(dir.path(), "timeout 20 \"$V\" "s + args);
        // timeout exits with 124 when it had to end the command, which tells a hang apart from
        // every status the program gives.
        EXPECT_NE(ran.status, 124) << "waited on the FIFO";
        EXPECT_NE(ran.out.find("in/pipe.png -> "), std::string::npos) << ran.out;
        EXPECT_FALSE(test::Exists(dir / "out.png"));
        // With `-o .` the output would be named after the source in the working folder; the first
        // two runs would have written out.png instead.
        EXPECT_FALSE(test::Exists(dir / "pipe.png"));
    }
}

// --strip-gps before sharing: location, serial numbers and owner names go, from EXIF, XMP and
// IPTC alike; date, camera, orientation and profile stay. Judged by exiftool.
TEST(CliRunTest, StripGpsTakesOutLocationSerialsAndOwnersOnly) {
    if (!test::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed";
    test::TempDir dir;
    test::JpegFixture layout;
    layout.width = 16;
    layout.height = 8;
    layout.samples = test::PatternRgb(layout.width, layout.height);
    test::WriteBytes(dir / "photo.jpg", test::EncodeJpeg(layout));
    // exiftool's `<=` takes a tag's value from a file, so the profile has to be on disk first.
    test::WriteBytes(dir / "profile.icc", test::SrgbProfile("kept profile"));
    // Serial number, latitude and city are each written into two kinds of metadata, so removing
    // one copy and leaving the other does not pass.
    ASSERT_TRUE(test::ExifToolWrite(
        dir / "photo.jpg",
        {"-EXIF:Model=Test Camera", "-EXIF:DateTimeOriginal=2024:05:17 18:35:12",
         "-EXIF:Orientation#=1", "-EXIF:GPSLatitude=48.85", "-EXIF:GPSLatitudeRef=N",
         "-EXIF:GPSLongitude=2.35", "-EXIF:GPSLongitudeRef=E", "-EXIF:SerialNumber=SN12345",
         "-EXIF:LensSerialNumber=LS999", "-EXIF:OwnerName=A. Person", "-XMP-exif:GPSLatitude=48.85",
         "-XMP-aux:SerialNumber=SN12345", "-XMP-photoshop:City=Paris", "-XMP-dc:Title=Kept title",
         "-IPTC:City=Paris", "-IPTC:Keywords=kept", "-ICC_Profile<=" + (dir / "profile.icc")}));
    // The control run without the option. A tag missing from shared.jpg proves something only if
    // the same tag is still found in all.jpg.
    ASSERT_EQ(Convert(dir.path(), "jpeg photo.jpg all.jpg").status, kExitAllDone);
    ASSERT_EQ(Convert(dir.path(), "jpeg --strip-gps photo.jpg shared.jpg").status, kExitAllDone);
    const auto tags = test::ExifToolTags({dir / "all.jpg", dir / "shared.jpg"});
    const auto has = [&](const std::string& file, const std::string& tag) {
        for (const std::string& line : tags.at(dir / file)) {
            // The colon and the equals sign bound the name on both sides: SerialNumber does not
            // match LensSerialNumber, nor GPSLatitude the tag GPSLatitudeRef. Any group counts, be
            // it EXIF, XMP or IPTC.
            if (line.find(":" + tag + "=") != std::string::npos) return true;
        }
        return false;
    };
    for (const char* kept :
         {"Model", "DateTimeOriginal", "Orientation", "Title", "Keywords", "ProfileDescription"}) {
        EXPECT_TRUE(has("all.jpg", kept)) << kept;
        EXPECT_TRUE(has("shared.jpg", kept)) << kept;
    }
    for (const char* gone :
         {"GPSLatitude", "GPSLongitude", "SerialNumber", "LensSerialNumber", "OwnerName", "City"}) {
        EXPECT_TRUE(has("all.jpg", gone)) << gone << " is kept without --strip-gps";
        EXPECT_FALSE(has("shared.jpg", gone)) << gone;
    }
}

// Each failure names its cause, --json gives one object a file with a stable code, and a run
// whose every failure a later try may mend (a full output folder) ends with 75.
TEST(CliRunTest, FailuresNameTheirCauseInWordsAndInJson) {
    test::TempDir dir;
    Populate(dir);
    std::filesystem::create_directory(dir / "in/folder.bmp");
    test::WriteBytes(dir / "in/\xb2\xe2.bmp", Bmp(4, 4));  // a name that is not UTF-8
    Ran ran = Convert(
        dir.path(), "png -o out in/p0.bmp in/none.bmp in/broken.bmp in/folder.bmp in/\xb2\xe2.bmp");
    EXPECT_EQ(ran.status, kExitSomeFailed);
    EXPECT_EQ(ran.out,
              "in/p0.bmp -> out/p0.png: converted\n"
              "in/none.bmp -> out/none.png: no such file\n"
              "in/broken.bmp -> out/broken.png: not a picture\n"
              "in/folder.bmp -> out/folder.png: is a directory\n"
              "in/\xb2\xe2.bmp -> out/\xb2\xe2.png: converted\n");

    // A PNG whose header is whole but whose pixel data is not zlib's: damaged, and how.
    test::PngFixture png;
    png.width = 4;
    png.height = 4;
    png.samples = test::PatternRgb(4, 4);
    test::Bytes cut = test::EncodePng(png);
    const char idat[] = "IDAT";
    // The end idat + 4 leaves out the literal's closing NUL, which is not part of the chunk's
    // name.
    const auto at = std::search(cut.begin(), cut.end(), idat, idat + 4);
    ASSERT_NE(at, cut.end());
    // at + 4 steps over the name, and six bytes are overwritten: the two of the zlib header and
    // the next four. Signature, IHDR and chunk lengths stay as they were, so the file is still
    // recognised as a PNG.
    std::fill(at + 4, at + 10, 0xFF);  // the zlib header and the first bytes
    test::WriteBytes(dir / "in/cut.png", cut);
    EXPECT_EQ(Convert(dir.path(), "png -o out in/cut.png").out,
              "in/cut.png -> out/cut.png: damaged: recognised as png, but its pixels cannot be "
              "read\n");

    ran = Convert(dir.path(), "png --json -o out2 in/p0.bmp in/broken.bmp in/\xb2\xe2.bmp");
    EXPECT_EQ(ran.status, kExitNothingDone);  // out2 does not exist
    std::vector<std::string> lines;
    std::istringstream objects(ran.out);
    for (std::string line; std::getline(objects, line);) lines.push_back(line);
    // An ASSERT, because lines[0] to lines[2] are read below and would lie outside a shorter
    // vector.
    ASSERT_EQ(lines.size(), 3u) << ran.out;
    const std::string p0 = std::to_string(test::ReadBytes(dir / "in/p0.bmp").size());
    EXPECT_EQ(lines[0].rfind("{\"source\": \"in/p0.bmp\", \"output\": \"out2/p0.png\", "
                             "\"status\": \"failed\", \"reason\": \"output-missing\", ",
                             0),
              0u)
        << lines[0];  // out2 does not exist
    // Although the output folder is missing for this file as well, the reason given is the
    // source's own, and it is marked as one that trying again does not mend.
    EXPECT_NE(lines[1].find("\"reason\": \"not-a-picture\", \"text\": \"not a picture\", "
                            "\"retryable\": false"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("\"source\": \"in/\\udcb2\\udce2.bmp\""), std::string::npos)
        << lines[2];
    // The source's size is given for a failed file too.
    EXPECT_NE(lines[0].find("\"bytesIn\": " + p0), std::string::npos) << lines[0];

    // A full output folder: every failure a shortage, so 75 (try again later).
    const std::string small = dir / "small";
    std::filesystem::create_directory(small);
    // A tmpfs of 64 KiB is a folder that really runs full. Where it cannot be mounted the test
    // ends as skipped here, after the checks above have been made.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount permission)";
    }
    // Declared after dir, so it is destroyed first and the tmpfs is unmounted before dir's
    // destructor runs, also when an assertion leaves the test early.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{small};
    // At three bytes a pixel, 300x300 takes 270,000 bytes, more than the 65,536 of the folder,
    // while the 49x37 of p1.bmp needs about 5,500 and fits.
    test::WriteBytes(dir / "in/big.bmp", Bmp(300, 300));
    ran = Convert(dir.path(), "bmp --json -o small in/p1.bmp in/big.bmp");
    // One file fits and one fails, yet the status is not kExitSomeFailed: when every failure is of
    // the retryable kind, kExitTryAgain takes its place.
    EXPECT_EQ(ran.status, kExitTryAgain) << ran.out;
    EXPECT_NE(ran.out.find("\"reason\": \"output-full\", \"text\": \"the output folder small is "
                           "full\", \"retryable\": true"),
              std::string::npos)
        << ran.out;
}

// -v tells what a conversion left out on its own judgement: a broken profile.
TEST(CliRunTest, VerboseLinesTellABrokenProfileLeftOut) {
    test::TempDir dir;
    test::JpegFixture layout;
    layout.width = 8;
    layout.height = 8;
    layout.samples = test::PatternRgb(layout.width, layout.height);
    test::Bytes profile = test::SrgbProfile("cut short");
    profile.resize(profile.size() / 2);  // its header's length is not met
    layout.markers = {test::IccMarker(profile, 1, 1)};
    test::WriteBytes(dir / "broken-profile.jpg", test::EncodeJpeg(layout));
    const Ran ran = Convert(dir.path(), "png -v broken-profile.jpg out.png");
    // Leaving out a broken profile is not damage to the picture: the status stays kExitAllDone,
    // and without -v the line says nothing about it.
    EXPECT_EQ(ran.status, kExitAllDone);
    EXPECT_NE(ran.out.find("; its broken ICC profile left out)\n"), std::string::npos) << ran.out;
    EXPECT_EQ(Convert(dir.path(), "png broken-profile.jpg quiet.png").out,
              "broken-profile.jpg -> quiet.png: converted\n");
}

TEST(CliRunTest, ProgressIsShownOnATerminalOnly) {
    if (std::system("command -v script >/dev/null") != 0) {
        GTEST_SKIP() << "script (util-linux) is not installed: no terminal to run on";
    }
    test::TempDir dir;
    Populate(dir);
    // script runs the command on a pseudo-terminal and copies what it shows to its output.
    const Ran ran = RunShell(
        dir.path(), "script -qec \"'$V' png -o out in/p0.bmp in/p1.bmp in/p2.bmp\" /dev/null");
    // The -e option makes script return the status of the command it ran, so this is the program's
    // status and not that of script.
    EXPECT_EQ(ran.status, kExitAllDone) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("1 of 3 files"), std::string::npos) << ran.out;
    // Carriage return plus the terminal's "erase to end of line": the progress line is wiped
    // before other text takes its place.
    EXPECT_NE(ran.out.find("\r\033[K"), std::string::npos) << ran.out;
    // A pseudo-terminal carries both streams together, so the summary from standard error turns up
    // in ran.out here.
    EXPECT_NE(ran.out.find("3 converted, 0 skipped, 0 failed"), std::string::npos) << ran.out;
}

// Holds a write lease on a regular file: every other open of it waits until the lease is given
// up (as a file server's lock holds its clients), or the kernel's lease-break time has passed.
class LeaseHolder {
  public:
    // Members are initialised in the order they are declared, savedIo_ before fd_, so SIGIO is
    // already ignored when the file is opened and the lease taken. A failed open leaves fd_ at -1,
    // which Take reports as false.
    explicit LeaseHolder(const std::string& path)
        : savedIo_(std::signal(SIGIO, SIG_IGN)), fd_(::open(path.c_str(), O_RDWR)) {}
    // The lease goes first and the old SIGIO handler comes back after it; the other way round, a
    // lease break in between could still end the process.
    ~LeaseHolder() {
        Release();
        std::signal(SIGIO, savedIo_);
    }
    // A copy would close the same descriptor and restore the signal handler a second time.
    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;

    // The kernel grants a write lease only while nobody else has the file open, so this has to
    // come before the program under test is started.
    bool Take() { return fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0; }
    void Release() {
        if (fd_ < 0) return;
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        ::close(fd_);
        // Marks the lease as given up, so the destructor's call after an explicit Release does
        // nothing and cannot close a descriptor number that is in use again.
        fd_ = -1;
    }

  private:
    void (*savedIo_)(int);  // a lease break is told by SIGIO, which would end this process
    int fd_;
};

// Ctrl-C while a file is being read: that file is finished, no later one is started, every
// output on disk is whole, and the summary is printed before the exit with 130. The source after
// the first is held under a lease until the signal has been sent, so the run cannot get past it
// before.
TEST(CliRunTest, CtrlCFinishesTheFilesInFlightAndStartsNoOther) {
    test::TempDir dir;
    Populate(dir);
    test::WriteBytes(dir / "in/held.bmp", Bmp(16, 16));
    LeaseHolder lease(dir / "in/held.bmp");
    if (!lease.Take()) GTEST_SKIP() << "the file system of " << dir.path() << " takes no leases";
    test::ConvertChild child(VARNEL_CONVERT, dir.path(),
                             "png -j 1 -o out in/p0.bmp in/held.bmp in/p1.bmp in/p2.bmp in/p3.bmp");
    ASSERT_TRUE(child.started());
    // Waits for the first file's line, so the signal arrives when that file is done and the run
    // can get no further than the held one.
    EXPECT_EQ(child.Line(), "in/p0.bmp -> out/p0.png: converted\n");
    ASSERT_EQ(::kill(child.pid(), SIGINT), 0);
    std::string rest;
    lease.Release();
    // An empty line marks the end of the child's output. Reading up to it before Wait keeps the
    // child from blocking on a full pipe.
    for (std::string line; !(line = child.Line()).empty();) rest += line;
    EXPECT_EQ(child.Wait(), kExitInterrupted);
    // The held file was either in flight (it has a line) or not yet started.
    EXPECT_TRUE(rest.empty() || rest.rfind("in/held.bmp -> out/held.png: ", 0) == 0) << rest;
    EXPECT_EQ(rest.find("p1.bmp"), std::string::npos) << rest;
    const std::string err = ReadText(dir / "err.log");
    EXPECT_NE(err.find(" not started (interrupted), "), std::string::npos) << err;
    // No temporary file may be left behind, neither for the file in flight nor for those never
    // started.
    for (const std::string& name : dir.Entries()) EXPECT_EQ(name.find(".tmp"), std::string::npos);
    // held.png may be there or not, depending on when the signal was noticed, but whatever is
    // there has to decode as a whole picture.
    for (const auto& [name, bytes] : test::Tree(dir / "out")) {
        EXPECT_TRUE(name == "p0.png" || name == "held.png") << name;
        RasterImage image;
        EXPECT_EQ(DecodeImageFile(dir / ("out/" + name), image), ConvertOk) << name;
    }
}

// pics/ with photo1.jpg and photo1.png (two different pictures) and p1.bmp.
void PopulateTwins(const test::TempDir& dir) {
    // Called once more for every case after both folders have been removed, so it must build
    // everything from nothing and clear away its own helper file.
    std::filesystem::create_directories(dir / "pics");
    std::filesystem::create_directories(dir / "out");
    test::WriteBytes(dir / "pics/p1.bmp", Bmp(24, 16));
    test::WriteBytes(dir / "photo.bmp", Bmp(40, 30));
    ASSERT_EQ(ConvertToJpeg(dir / "photo.bmp", dir / "pics/photo1.jpg", false, 90, true, 0),
              ConvertOk);
    std::filesystem::remove(dir / "photo.bmp");
    test::PngFixture png;
    png.width = 20;
    png.height = 10;
    png.samples = test::PatternRgb(20, 10);
    std::reverse(png.samples.begin(), png.samples.end());
    test::WriteBytes(dir / "pics/photo1.png", test::EncodePng(png));
}

// An output that is another source of the run is refused before anything is written, naming that
// source, with --overwrite-within-run and several workers too; the source converted in place is
// converted. A source given again (another spelling, twice in a list, through the shards) is
// converted once and fails nothing.
TEST(CliRunTest, ARunNeverWritesOverItsOwnSources) {
    test::TempDir dir;
    PopulateTwins(dir);
    const test::Bytes jpeg = test::ReadBytes(dir / "pics/photo1.jpg");
    // What photo1.png becomes when converted on its own; converting it in place has to give the
    // same bytes.
    const test::Bytes pngInPlace = ConvertedAlone(dir, "png", "pics/photo1.png");
    const std::string refused =
        "p1.bmp -> ./p1.png: converted\n"
        "photo1.jpg -> ./photo1.png: not converted, output is the source photo1.png\n"
        "photo1.png -> ./photo1.png: converted\n";
    struct Case {
        // Run inside pics/, so `-o .` makes the folder of the sources the output folder. The shell
        // expands * before the program starts, so the outputs of the run are not among its
        // sources.
        const char* shell;
        int status;
        std::string out;
    } cases[] = {
        {"\"$V\" png -o . *", kExitSomeFailed, refused},
        {"\"$V\" png -o . * --overwrite-within-run", kExitSomeFailed, refused},
        {"\"$V\" png -o . -j 3 *", kExitSomeFailed, refused},
        {"\"$V\" png -o . photo1.png photo1.jpg", kExitSomeFailed,
         "photo1.png -> ./photo1.png: converted\n"
         "photo1.jpg -> ./photo1.png: not converted, output is the source photo1.png\n"},
        {"\"$V\" png -o . --dry-run *", kExitSomeFailed,
         "p1.bmp -> ./p1.png: would convert\n"
         "photo1.jpg -> ./photo1.png: would fail, output is the source photo1.png\n"
         "photo1.png -> ./photo1.png: would replace\n"},
        {"\"$V\" png -o ../out p1.bmp ./p1.bmp ../pics/p1.bmp -j 2", kExitAllDone,
         "p1.bmp -> ../out/p1.png: converted\n"},
        {"printf 'p1.bmp\\n./p1.bmp\\np1.bmp\\n' | \"$V\" png -o ../out --files-from -",
         kExitAllDone, "p1.bmp -> ../out/p1.png: converted\n"},
        {"printf 'p1.bmp\\n./p1.bmp\\nphoto1.png\\n' >../list && "
         "\"$V\" png -o ../out --files-from ../list --shard 0/2 && "
         "\"$V\" png -o ../out --files-from ../list --shard 1/2",
         kExitAllDone,
         "./p1.bmp -> ../out/p1.png: converted\nphoto1.png -> ../out/photo1.png: converted\n"},
    };
    for (const Case& c : cases) {
        // An earlier case has left p1.png here and may have replaced photo1.png; both would alter
        // what * expands to or what is compared.
        std::filesystem::remove_all(dir / "pics");
        std::filesystem::remove_all(dir / "out");
        PopulateTwins(dir);
        const bool dryRun = std::string(c.shell).find("--dry-run") != std::string::npos;
        const test::Bytes png = test::ReadBytes(dir / "pics/photo1.png");
        const Ran ran = RunShell(dir / "pics", c.shell);
        EXPECT_EQ(ran.status, c.status) << c.shell << "\n" << ran.err;
        EXPECT_EQ(ran.out, c.out) << c.shell;
        // photo1.jpg is made anew for every case, so this comparison relies on ConvertToJpeg
        // giving equal bytes for an equal picture.
        EXPECT_EQ(test::ReadBytes(dir / "pics/photo1.jpg"), jpeg) << c.shell;
        // Derived from the expected lines: photo1.png changes only where a case converts it to
        // ./photo1.png. A dry run, or a run that writes to ../out, must leave its bytes as they
        // were.
        const bool inPlace = !dryRun &&
                             c.out.find("./photo1.png: converted") != std::string::npos &&
                             c.out.find("../out/photo1.png") == std::string::npos;
        EXPECT_EQ(test::ReadBytes(dir / "pics/photo1.png"), inPlace ? pngInPlace : png) << c.shell;
    }
}

// A list holding a name that cannot be a path (a NUL where names end with line ends, an empty
// name) is not understood: exit status 2, nothing written, nothing converted.
TEST(CliRunTest, AListWithANameThatCannotBeAPathTouchesNothing) {
    test::TempDir dir;
    PopulateTwins(dir);
    struct Case {
        // A std::string with the s suffix, so the NUL bytes inside the lists are part of them.
        std::string list;
        const char* options;
        // Names are counted from 1. In "p1.bmp", line end, line end, the second name is the empty
        // one; with -0 two NULs in a row do the same. A single separator at the end of the list
        // adds no empty name.
        const char* reason;
    } cases[] = {
        {"photo1.jpg\0.png\n"s, "", "name 1 holds a NUL byte"},
        {"p1.bmp\nphoto1.jpg\0.png"s, "", "name 2 holds a NUL byte"},
        {"p1.bmp\n\nphoto1.jpg\n"s, "", "name 2 is empty"},
        {"p1.bmp\0\0"s, " -0", "name 2 is empty"},
    };
    const auto tree = test::Tree(dir.path());
    for (const Case& c : cases) {
        test::WriteBytes(dir / "list", test::Bytes(c.list.begin(), c.list.end()));
        // Taken with the list already written, so the list is in both trees compared for this
        // case; the tree from before the loop is compared after the list has been removed.
        const auto before = test::Tree(dir.path());
        const Ran ran =
            RunShell(dir / "pics", "\"$V\" png -o . --files-from ../list" + std::string(c.options));
        // Prints the NUL bytes as escapes, so a failure message shows the list in full.
        const std::string what = ::testing::PrintToString(c.list);
        EXPECT_EQ(ran.status, kExitUsage) << what << "\n" << ran.out << ran.err;
        EXPECT_EQ(ran.out, "") << what;
        // The whole message is compared. The hint about -0 follows a NUL found in a list of lines,
        // and not the complaint about an empty name.
        EXPECT_EQ(ran.err, "varnel-convert: the list of files '../list' is not understood: " +
                               std::string(c.reason) +
                               (std::string(c.reason).find("NUL") != std::string::npos
                                    ? " (-0 lists end names with NUL)\n"
                                    : "\n"))
            << what;
        EXPECT_TRUE(test::Tree(dir.path()) == before) << what;
        std::filesystem::remove(dir / "list");
    }
    EXPECT_TRUE(test::Tree(dir.path()) == tree);
}

// With a temporary folder of 8 MiB, where one picture's pixels fit and three do not, three
// workers give the lines, outputs and exit status of one: no file fails for want of the room the
// others hold, and a picture too large for the folder even alone is told as that.
TEST(CliRunTest, AShortTemporaryFolderFailsNoFileThatOneAtATimeConverts) {
    test::TempDir dir;
    const std::string small = dir / "small";
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8m") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount permission)";
    }
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{small};
    std::filesystem::create_directories(dir / "in");
    for (int i = 0; i < 6; ++i) {
        // A picture of about 1200x900 takes 3.24 million bytes at three a pixel, and the folder
        // holds 8,388,608: two fit at a time, three (9.72 million) do not.
        test::WriteBytes(dir / ("in/p" + std::to_string(i) + ".bmp"), Bmp(1200 + i, 900));
    }
    // 2000x1500 at three bytes a pixel is 9,000,000 bytes, more than the whole folder, so this one
    // fails with one worker as well.
    test::WriteBytes(dir / "in/huge.bmp", Bmp(2000, 1500));
    std::map<std::string, test::Bytes> alone;
    std::string aloneOut;
    for (const char* workers : {"1", "3"}) {
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directories(dir / "out");
        // The assignment before the command sets TMPDIR for this one run; the test's own process
        // keeps its temporary folder.
        const Ran ran = RunShell(
            dir.path(), "TMPDIR='" + small + "' \"$V\" png -o out -j " + workers + " in/*.bmp");
        // A full temporary folder is a shortage a later try (with more room) may mend.
        EXPECT_EQ(ran.status, kExitTryAgain) << workers << "\n" << ran.err;
        EXPECT_NE(ran.out.find("in/huge.bmp -> out/huge.png: the temporary folder " + small +
                               " is full\n"),
                  std::string::npos)
            << ran.out;
        // Counts the entries of the temporary folder: also the run that filled it has to leave
        // nothing there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(small), {}), 0);
        // The first pass, with one worker, sets the reference; an empty aloneOut marks it. It must
        // hold six outputs, those of p0 to p5, and the pass with three workers has to match its
        // lines and bytes.
        if (aloneOut.empty()) {
            aloneOut = ran.out;
            alone = test::Tree(dir / "out");
            EXPECT_EQ(alone.size(), 6u);
        } else {
            EXPECT_EQ(ran.out, aloneOut);
            EXPECT_TRUE(test::Tree(dir / "out") == alone);
        }
    }
}

// N processes given the same list and their own K share the job: every file once.
TEST(CliRunTest, ShardsRunByGnuParallelConvertEveryFileOnce) {
    // `command -v` fails when the shell does not find the program, and the test is then skipped.
    if (std::system("command -v parallel >/dev/null") != 0) {
        GTEST_SKIP() << "GNU Parallel is not installed (apt-get install parallel)";
    }
    test::TempDir dir;
    Populate(dir);
    std::string list;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "many/f" + std::to_string(i) + ".bmp";
        std::filesystem::create_directories(dir / "many");
        // Widths from 8 to 17, so the ten pictures differ from one another.
        test::WriteBytes(dir / name, Bmp(8 + i, 8));
        list += name + "\n";
    }
    test::WriteBytes(dir / "list", test::Bytes(list.begin(), list.end()));
    // parallel puts 0, 1 and 2 in place of {}, which starts three processes with the shards 0/3,
    // 1/3 and 2/3 of the same list.
    const Ran ran = RunShell(dir.path(),
                             "parallel --will-cite -j 3 \"$V\" png -o out --files-from list "
                             "--shard {}/3 ::: 0 1 2");
    // GNU Parallel's own status tells how many jobs failed, so 0 means that all three processes
    // ended with 0.
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::map<std::string, int> converted;
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_NE(line.find(": converted"), std::string::npos) << line;
        // The processes finish in no fixed order, so the lines are counted by source, the text
        // before " -> ", instead of being compared in sequence.
        ++converted[line.substr(0, line.find(" -> "))];
    }
    std::map<std::string, int> once;
    for (int i = 0; i < 10; ++i) once["many/f" + std::to_string(i) + ".bmp"] = 1;
    // Comparing the maps finds a file that no shard took, which is absent, as well as one that two
    // shards took, which has a count of 2.
    EXPECT_EQ(converted, once);
    EXPECT_EQ(test::Tree(dir / "out").size(), 10u);
}

}  // namespace
}  // namespace varnel
