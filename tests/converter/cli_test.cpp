/*
 * Checks varnel-convert's command line from arguments to exit status by calling its functions in
 * this process, without starting the program. Argument lists go through ParseCliOptions into a
 * CliOptions; CliJobs lists the source and output pairs it names, PlanCliJobs sorts out shards,
 * repeats and conflicts, and RunCliJob converts one picture. The texts and statuses a user sees
 * come from CliTally counts through CliSummary, CliProgress and CliExitStatus. Most tests walk a
 * table of cases, with fresh options and a fresh error text for each row, so that no row passes on
 * what an earlier one left.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "converter/cli/job_plan.h"
#include "converter/cli/name_list.h"
#include "converter/cli/options.h"
#include "converter/cli/run_report.h"
#include "converter/converter.h"
#include "converter/decode.h"
#include "fixtures.h"

namespace varnel {
namespace {

// Outputs under -o take the source's name without its folder and with the extension of the format:
// x/a.tif becomes out/a.png. A name without an extension gains one, c becoming out/c.png, and a
// leading dot starts no extension, so .hidden becomes out/.hidden.tif.
TEST(CliTest, ParsesBothFormsAndRefusesMisuse) {
    struct Case {
        std::vector<std::string> args;
        // Whether the parser accepts the arguments; for a refused row the jobs are not looked at.
        bool ok;
        // Source and output of each job, in the order given. Rows with --files-from expect just
        // the sources that stand among the arguments, because the names in the list are not part
        // of what CliJobs returns here.
        std::vector<std::pair<std::string, std::string>> jobs;
    } cases[] = {
        {{"jpeg", "a.png", "b.jpg"}, true, {{"a.png", "b.jpg"}}},
        {{"png", "-o", "out", "x/a.tif", "b.jpeg", "c"},
         true,
         {{"x/a.tif", "out/a.png"}, {"b.jpeg", "out/b.png"}, {"c", "out/c.png"}}},
        {{"tif", "--grey", "-o", "out/", ".hidden"}, true, {{".hidden", "out/.hidden.tif"}}},
        {{"bmp", "s.pcx", "t.bmp"}, true, {{"s.pcx", "t.bmp"}}},
        // The conventions of other tools: --opt=value, "--" ends options, bundled short ones,
        // FORMAT in any letter case, options before FORMAT, "-" in the one-file form.
        {{"jpeg", "--quality=85", "a.png", "b.jpg"}, true, {{"a.png", "b.jpg"}}},
        {{"PNG", "-o", "out", "--", "-x.jpg", "--quality"},
         true,
         {{"-x.jpg", "out/-x.png"}, {"--quality", "out/--quality.png"}}},
        {{"png", "-0qj4", "-oout", "--files-from=list"}, true, {}},
        {{"-j", "2", "Tif", "a", "b"}, true, {{"a", "b"}}},
        {{"png", "-", "-"}, true, {{"-", "-"}}},
        {{"png", "-o", "out", "-"}, false, {}},
        // Values out of range, and options that mean nothing for the format.
        {{"jpeg", "--quality", "0", "a", "b"}, false, {}},
        {{"jpeg", "--quality=101", "a", "b"}, false, {}},
        {{"jpeg", "--smoothing", "101", "a", "b"}, false, {}},
        {{"avif", "--speed", "11", "a", "b"}, false, {}},
        {{"jpeg", "-j", "0", "a", "b"}, false, {}},
        {{"jpeg", "--long-edge", "-3", "a", "b"}, false, {}},
        {{"bmp", "s.pcx", "--quality", "5", "t.bmp"}, false, {}},
        {{"png", "--lossless", "a", "b"}, false, {}},
        {{"webp", "--grey", "a", "b"}, false, {}},
        {{"png", "--background", "#000000", "a", "b"}, false, {}},
        {{"jpeg", "-q", "-v", "a", "b"}, false, {}},
        {{"jpeg", "-x", "a", "b"}, false, {}},
        {{"jpeg", "--quality"}, false, {}},
        {{}, false, {}},
        {{"gif", "a", "b"}, false, {}},
        {{"jpeg", "a"}, false, {}},
        {{"jpeg", "a", "b", "c"}, false, {}},
        {{"jpeg", "a", "b", "--quality"}, false, {}},
        {{"jpeg", "a", "b", "--quality", "high"}, false, {}},
        {{"jpeg", "a", "b", "--fast"}, false, {}},
        {{"jpeg", "-o", "out"}, false, {}},
        {{"png", "-o", "out", "--files-from", "list", "-0"}, true, {}},
        {{"png", "-o", "out", "a", "--files-from", "-", "--shard", "2/3"},
         true,
         {{"a", "out/a.png"}}},
        {{"png", "-o", "out", "a", "--skip-existing", "--dry-run", "--overwrite-within-run"},
         true,
         {{"a", "out/a.png"}}},
        {{"png", "-o", "out", "--files-from"}, false, {}},
        {{"png", "-o", "out", "--files-from", ""}, false, {}},
        {{"png", "a", "b", "--files-from", "list"}, false, {}},
        {{"png", "-o", "out", "a", "-0"}, false, {}},
        {{"png", "a", "b", "--shard", "0/2"}, false, {}},
    };
    // The rows have no names, so a failure prints the whole argument list. An ASSERT that fails
    // ends the test, leaving the later rows unchecked.
    for (const Case& c : cases) {
        CliOptions options;
        std::string error;
        const std::string line = ::testing::PrintToString(c.args);
        ASSERT_EQ(ParseCliOptions(c.args, options, error), c.ok) << line << " " << error;
        if (c.ok) {
            EXPECT_EQ(CliJobs(options), c.jobs) << line;
        } else {
            // A refusal must also explain itself; the error string is new in each round, so a text
            // from an earlier row cannot satisfy this.
            EXPECT_FALSE(error.empty()) << line;
        }
    }
}

TEST(CliTest, ShardsTakeEveryNthOfTheSortedList) {
    struct Case {
        // The value given to --shard, or nullptr to leave the option out.
        const char* shard;
        bool ok;
        std::vector<std::string> sources;
    } cases[] = {
        {nullptr, true, {"d", "b", "a", "c", "e"}},
        {"0/1", true, {"a", "b", "c", "d", "e"}},
        {"0/2", true, {"a", "c", "e"}},
        {"1/2", true, {"b", "d"}},
        {"4/5", true, {"e"}},
        {"6/7", true, {}},
        {"3/3", false, {}},
        {"0/0", false, {}},
        {"-1/3", false, {}},
        {"1/-3", false, {}},
        {"1", false, {}},
        {"1/", false, {}},
        {"/3", false, {}},
        {"a/3", false, {}},
        {"1/3x", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"png", "-o", "o", "d", "b", "a", "c", "e"};
        // The option comes after the sources, which also needs options to be accepted behind
        // names.
        if (c.shard != nullptr) args.insert(args.end(), {"--shard", c.shard});
        CliOptions options;
        std::string error;
        const char* name = c.shard != nullptr ? c.shard : "none";
        ASSERT_EQ(ParseCliOptions(args, options, error), c.ok) << name;
        if (!c.ok) {
            // The message must quote the refused value. The shard is not nullptr here, since the
            // row without one is expected to parse.
            EXPECT_NE(error.find(c.shard), std::string::npos) << error;
            continue;
        }
        std::vector<std::string> sources;
        // None of these sources has been created, so planning must work from the names alone.
        for (const CliJob& job : PlanCliJobs(options)) sources.push_back(job.source);
        EXPECT_EQ(sources, c.sources) << name;
    }
}

// A later source that would write the output of an earlier one is refused, naming the earlier,
// unless the run allows it; in a shard, the earlier one counts even when another shard has it.
// A source given again for the same output is one job.
TEST(CliTest, TwoSourcesForOneOutputAreCaughtBeforeTheRun) {
    // In the first row x/a.png, a.bmp and a.png all lead to out/a.jpg, so the two later ones name
    // x/a.png. The second a.bmp is a repeat and gives no job, hence four entries for five sources.
    // In shard 1/2 the sorted list is a.bmp, a.png, b.png: the shard holds a.png, and names a.bmp
    // although that belongs to shard 0.
    struct Case {
        std::vector<std::string> args;
        // One entry for each planned job, empty where no earlier source writes the same output.
        std::vector<std::string> sameOutputAs;
    } cases[] = {
        {{"x/a.png", "a.bmp", "b.png", "a.png", "a.bmp"}, {"", "x/a.png", "", "x/a.png"}},
        {{"x/a.png", "a.bmp", "--overwrite-within-run"}, {"", ""}},
        {{"a.png", "b.png", "a.bmp", "--shard", "1/2"}, {"a.bmp"}},
        {{"a.png", "b.png", "a.bmp", "--shard", "0/2"}, {"", ""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"jpeg", "-o", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliOptions options;
        std::string error;
        // Parsing accepts a clash between sources; it shows up later, in the jobs of the plan.
        ASSERT_TRUE(ParseCliOptions(args, options, error)) << error;
        std::vector<std::string> sameOutputAs;
        for (const CliJob& job : PlanCliJobs(options)) sameOutputAs.push_back(job.sameOutputAs);
        EXPECT_EQ(sameOutputAs, c.sameOutputAs) << ::testing::PrintToString(c.args);
    }
}

// An output that is another source of the run is refused before anything is written, naming
// that source, whatever the order, --overwrite-within-run or the shard; a source converted onto
// its own path is not. A source given again for the same output (another spelling, a link to the
// same file, twice) is one job, and every shard sees the list without repeats.
TEST(CliTest, ARunNeverWritesOverItsOwnSourcesAndTakesRepeatsOnce) {
    test::TempDir dir;
    const std::string d = dir.path();
    // Planning decodes nothing, so one byte is enough for a picture. Both photo1 files get the
    // same byte, 'p', and must still count as two sources: what makes a repeat is the file, not
    // its contents.
    for (const char* name : {"photo1.jpg", "photo1.png", "a.jpg", "b.jpg", "c.jpg", "sub/a.jpg"}) {
        std::filesystem::create_directories(std::filesystem::path(dir / name).parent_path());
        test::WriteBytes(dir / name, {static_cast<std::uint8_t>(name[0])});
    }
    std::filesystem::create_directories(dir / "links");
    // The targets are absolute, because a relative one would be looked up from links/ instead of
    // the folder above.
    ASSERT_EQ(::symlink((d + "/a.jpg").c_str(), (dir / "links/a.jpg").c_str()), 0);
    ASSERT_EQ(::symlink((d + "/photo1.png").c_str(), (dir / "links/photo1.png").c_str()), 0);
    // A hard link has no target path to resolve; sub/b.jpg can be recognised as b.jpg just by
    // comparing the files themselves. The folder sub/ exists because the loop above made it for
    // sub/a.jpg.
    ASSERT_EQ(::link((d + "/b.jpg").c_str(), (dir / "sub/b.jpg").c_str()), 0);
    // In the last two rows the four sources shrink to ./a.jpg, b.jpg and c.jpg before they are
    // dealt out, so shard 0/2 gets the first and third and 1/2 the second. Were repeats dropped
    // after dealing, the shards would disagree about the positions.
    struct Case {
        std::vector<std::string> args;  // after "png"; "D" stands for the folder
        // Each job: source, the source its output would replace, the source writing it before.
        std::vector<std::vector<std::string>> jobs;
    } cases[] = {
        {{"-o", "D", "D/photo1.jpg", "D/photo1.png"},
         {{"D/photo1.jpg", "D/photo1.png", ""}, {"D/photo1.png", "", ""}}},
        {{"-o", "D", "D/photo1.png", "D/photo1.jpg"},
         {{"D/photo1.png", "", ""}, {"D/photo1.jpg", "D/photo1.png", ""}}},
        {{"-o", "D", "D/photo1.jpg", "D/photo1.png", "--overwrite-within-run"},
         {{"D/photo1.jpg", "D/photo1.png", ""}, {"D/photo1.png", "", ""}}},
        {{"-o", "D", "D/photo1.jpg", "D/photo1.png", "--shard", "0/2"},
         {{"D/photo1.jpg", "D/photo1.png", ""}}},
        {{"-o", "D", "D/photo1.jpg", "D/photo1.png", "--shard", "1/2"}, {{"D/photo1.png", "", ""}}},
        // links/photo1.png is photo1.png under another name.
        {{"-o", "D/links", "D/photo1.jpg", "D/photo1.png"},
         {{"D/photo1.jpg", "D/photo1.png", ""}, {"D/photo1.png", "", ""}}},
        {{"D/a.jpg", "D/a.jpg"}, {{"D/a.jpg", "", ""}}},
        {{"D/a.jpg", "D/links/a.jpg"}, {{"D/a.jpg", "", ""}}},
        {{"-o", "D/out", "D/a.jpg", "D/./a.jpg", "D/links/a.jpg", "D/a.jpg"},
         {{"D/a.jpg", "", ""}}},
        {{"-o", "D/out", "D/b.jpg", "D/sub/b.jpg"}, {{"D/b.jpg", "", ""}}},
        {{"-o", "D/out", "D/a.jpg", "D/sub/a.jpg"},
         {{"D/a.jpg", "", ""}, {"D/sub/a.jpg", "", "D/a.jpg"}}},
        {{"-o", "D/out", "D/a.jpg", "D/sub/a.jpg", "--overwrite-within-run"},
         {{"D/a.jpg", "", ""}, {"D/sub/a.jpg", "", ""}}},
        // Sorted, "D/./a.jpg" comes first and stands for D/a.jpg in every shard.
        {{"-o", "D/out", "D/c.jpg", "D/a.jpg", "D/b.jpg", "D/./a.jpg", "--shard", "0/2"},
         {{"D/./a.jpg", "", ""}, {"D/c.jpg", "", ""}}},
        {{"-o", "D/out", "D/c.jpg", "D/a.jpg", "D/b.jpg", "D/./a.jpg", "--shard", "1/2"},
         {{"D/b.jpg", "", ""}}},
    };
    // Replaces a leading D by the temporary folder's path. Options and shard values do not start
    // with D and pass unchanged, as do the empty strings in the expected jobs.
    const auto withFolder = [&](std::string text) {
        if (text.rfind("D", 0) == 0) text.replace(0, 1, d);
        return text;
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"png"};
        for (const std::string& arg : c.args) args.push_back(withFolder(arg));
        CliOptions options;
        std::string error;
        ASSERT_TRUE(ParseCliOptions(args, options, error)) << error;
        std::vector<std::vector<std::string>> jobs;
        // Conflicts are fields of a job, not errors of the plan. The two are separate:
        // --overwrite-within-run empties sameOutputAs, while overwrites stays set.
        for (const CliJob& job : PlanCliJobs(options)) {
            jobs.push_back({job.source, job.overwrites, job.sameOutputAs});
        }
        std::vector<std::vector<std::string>> expected = c.jobs;
        for (auto& job : expected) {
            for (std::string& text : job) text = withFolder(text);
        }
        EXPECT_EQ(jobs, expected) << ::testing::PrintToString(c.args);
    }
}

// Names are taken exactly as listed; a list holding a name that cannot be a path (empty, or with
// a NUL byte where names end with line ends) is refused whole, naming the name's place.
TEST(CliTest, ListsGiveOneNamePerLineOrPerNul) {
    using namespace std::string_literals;
    // With line ends, one carriage return before the end of a line or of the list is dropped, but
    // one inside a name stays: "two\r.png" is kept whole. With NUL ends, carriage returns and line
    // feeds are ordinary bytes of the name. The last name needs no terminator, yet a terminator
    // with nothing before it is an empty name, so "b\0\0" fails at the second NUL.
    struct Case {
        // Rows with a NUL byte use the s suffix; a plain literal would be cut at its first NUL
        // when turned into a std::string.
        std::string bytes;
        // True when names end with a NUL byte, false when they end with line ends.
        bool nul;
        std::vector<std::string> names;  // none when refused
        const char* refusal;             // nullptr when read
    } cases[] = {
        {"a.png\nb c.bmp\n", false, {"a.png", "b c.bmp"}, nullptr},
        {"a\n\n\nb", false, {}, "name 2 is empty"},
        {"a\r\n", false, {"a"}, nullptr},
        {"one.png\r\ntwo\r.png\r\nthree.png\r",
         false,
         {"one.png", "two\r.png", "three.png"},
         nullptr},
        {"a\r\0b\0"s, true, {"a\r", "b"}, nullptr},
        {"", false, {}, nullptr},
        {"line\nend\0b\0\0"s, true, {}, "name 3 is empty"},
        {"line\nend\0b\0"s, true, {"line\nend", "b"}, nullptr},
        {"a\0b"s, true, {"a", "b"}, nullptr},
        {"\n"s, false, {}, "name 1 is empty"},
        {"\0"s, true, {}, "name 1 is empty"},
        {"a.jpg\nb.jpg\0.png\n"s, false, {}, "name 2 holds a NUL byte"},
        {"a.jpg\0"s, false, {}, "name 1 holds a NUL byte"},
        {"a\nb\n\0"s, false, {}, "name 3 holds a NUL byte"},
    };
    for (const Case& c : cases) {
        // A copy that can be written to, as fmemopen takes a pointer to non-const. It is declared
        // before the stream that reads it, so it is destroyed after the stream is closed.
        std::string bytes = c.bytes;
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            fmemopen(bytes.data(), bytes.size(), "rb"), &std::fclose);
        ASSERT_TRUE(file);
        std::vector<std::string> names;
        std::string error;
        EXPECT_EQ(ReadNameList(file.get(), c.nul, names, error), c.refusal == nullptr) << error;
        // This holds for refused lists too: names read before the bad one must not be handed out.
        EXPECT_EQ(names, c.names) << ::testing::PrintToString(c.bytes);
        if (c.refusal != nullptr) {
            EXPECT_NE(error.find(c.refusal), std::string::npos)
                << ::testing::PrintToString(c.bytes) << ": " << error;
        }
    }
    test::TempDir dir;
    test::WriteBytes(dir / "list", {'a', '\n'});
    // LoadNameList adds to what the vector already holds, so "first" must still stand in front
    // afterwards.
    std::vector<std::string> names = {"first"};
    std::string error;
    EXPECT_TRUE(LoadNameList(dir / "list", false, names, error));
    EXPECT_EQ(names, (std::vector<std::string>{"first", "a"}));
    const std::string withNul = "b\0.png\n"s;
    test::WriteBytes(dir / "nul", test::Bytes(withNul.begin(), withNul.end()));
    // A path that does not exist, a folder in place of a file, and a list with a NUL byte. The
    // last must stay last, since the full message checked after the loop is the one it leaves in
    // error.
    for (const std::string& bad : {dir / "missing", dir.path(), dir / "nul"}) {
        EXPECT_FALSE(LoadNameList(bad, false, names, error)) << bad;
        EXPECT_NE(error.find("'" + bad + "'"), std::string::npos) << error;
    }
    EXPECT_EQ(error, "the list of files '" + dir / "nul" +
                         "' is not understood: name 1 holds a NUL byte (-0 lists end names with "
                         "NUL)");
    // Three failed loads in a row have added nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"first", "a"}));
}

// %s gives the source's name without extension, %e the extension, %d the folder and %% a percent
// sign. Slashes are tidied afterwards: with an empty folder "%d/%s" gives photo rather than
// /photo, and "%d//%s/" with folder a gives a/photo.
TEST(CliTest, NameTemplatesExpand) {
    const struct {
        const char* pattern;
        const char* folder;
        const char* name;
    } cases[] = {
        {"%s", "", "photo"},         {"%s_small", "", "photo_small"},
        {"%d/%s", "", "photo"},      {"%d/%s", "2024/may", "2024/may/photo"},
        {"%e-%s", "", "JPG-photo"},  {"100%%-%s", "", "100%-photo"},
        {"%d//%s/", "a", "a/photo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandNameTemplate(c.pattern, "photo", "JPG", c.folder), c.name) << c.pattern;
    }
}

// Skipped files count as done, so one skipped and one failed is "some failed", while failures
// alone are "nothing done". A failure outranks damage. A stop signal outranks all the counts and
// gives 128 plus its number: SIGTERM is 15, hence 143.
TEST(CliTest, ExitStatusTellsAllDoneFromSomeFailedFromNothingDone) {
    struct Case {
        CliTally tally;
        // The signal that stopped the run, or 0 when it ran to its end.
        int stopSignal;
        int status;
    } cases[] = {
        {{}, 0, kExitAllDone},
        {{.converted = 2}, 0, kExitAllDone},
        {{.skipped = 2}, 0, kExitAllDone},
        {{.converted = 2, .damaged = 1}, 0, kExitDamaged},
        {{.converted = 1, .failed = 1}, 0, kExitSomeFailed},
        {{.converted = 1, .damaged = 1, .failed = 1}, 0, kExitSomeFailed},
        {{.skipped = 1, .failed = 1}, 0, kExitSomeFailed},
        {{.failed = 3}, 0, kExitNothingDone},
        {{.converted = 1, .notStarted = 3}, SIGINT, kExitInterrupted},
        {{.converted = 1, .failed = 1, .notStarted = 3}, SIGTERM, 143},
        {{.notStarted = 3}, SIGHUP, 129},
        {{.converted = 1}, SIGPIPE, 141},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CliExitStatus(c.tally, c.stopSignal), c.status) << CliSummary(c.tally, 0, false);
    }
    // The numbers themselves are fixed here, because a calling script sees numbers and not these
    // constants.
    EXPECT_EQ(kExitUsage, 2);
    EXPECT_EQ(kExitInterrupted, 130);
}

// Damaged pictures are part of the converted count, not an addition to it: 3 converted with 1
// damaged means two whole ones. The damaged and not started parts appear just when their counts
// are not zero.
TEST(CliTest, SummaryAndProgressSayWhatHappened) {
    struct Case {
        CliTally tally;
        bool dryRun;
        const char* text;
    } cases[] = {
        {{.converted = 3, .skipped = 2, .failed = 1},
         false,
         "3 converted, 2 skipped, 1 failed, 1.5 seconds"},
        {{.converted = 3, .damaged = 1},
         false,
         "3 converted (1 from damaged source), 0 skipped, 0 failed, 1.5 seconds"},
        {{.converted = 1, .damaged = 1, .failed = 1, .notStarted = 7},
         false,
         "1 converted (1 from damaged source), 0 skipped, 1 failed, 7 not started (interrupted), "
         "1.5 seconds"},
        {{.converted = 3, .skipped = 2, .failed = 1},
         true,
         "dry run, nothing written: 3 to convert, 2 to skip, 1 would fail, 1.5 seconds"},
    };
    for (const Case& c : cases) EXPECT_EQ(CliSummary(c.tally, 1.5, c.dryRun), c.text);
    // Arguments are files done, files in all and seconds passed. With none done there is no rate
    // to reckon with, so only the count is shown. 100 files in 4 seconds make 25 a second, and the
    // 300 left take 12 seconds.
    EXPECT_EQ(CliProgress(0, 400, 0), "0 of 400 files");
    EXPECT_EQ(CliProgress(100, 400, 4), "100 of 400 files, 25.0 pictures a second, 0:12 left");
    EXPECT_EQ(CliProgress(10, 1210, 1), "10 of 1210 files, 10.0 pictures a second, 2:00 left");
}

// A JPEG cut short converts (libjpeg fills the rest with grey), and the operation tells why the
// picture is incomplete; a whole one tells nothing.
TEST(CliTest, ASourceThatDecodesInPartIsToldApart) {
    test::TempDir dir;
    test::BmpFixture bmp;
    bmp.width = 96;
    bmp.height = 96;
    bmp.rgb = test::PatternRgb(96, 96);
    test::WriteBytes(dir / "s.bmp", test::EncodeBmp(bmp));
    CliOptions options;
    options.format = CliFormat::Jpeg;
    ASSERT_EQ(RunCliJob(options, dir / "s.bmp", dir / "whole.jpg"), ConvertOk);
    test::Bytes cut = test::ReadBytes(dir / "whole.jpg");
    // The headers stand at the front of a JPEG, so half the file still opens and runs out in the
    // middle of the picture data.
    cut.resize(cut.size() / 2);
    test::WriteBytes(dir / "cut.jpg", cut);
    for (CliFormat format : {CliFormat::Png, CliFormat::Jpeg}) {
        options.format = format;
        // The order of these calls matters. LastSourceDamage speaks of the latest job, so each
        // good or missing source follows a damaged one, to show that the old text is cleared.
        EXPECT_EQ(RunCliJob(options, dir / "cut.jpg", dir / "out"), ConvertOk);
        EXPECT_NE(LastSourceDamage().find("JPEG"), std::string::npos) << LastSourceDamage();
        EXPECT_EQ(RunCliJob(options, dir / "whole.jpg", dir / "out"), ConvertOk);
        EXPECT_EQ(LastSourceDamage(), "");
        // The folder none/ does not exist, so writing fails after the source was decoded; the
        // damage found while decoding is still told.
        EXPECT_EQ(RunCliJob(options, dir / "cut.jpg", dir / "none/out"), ConvertWriteFailed);
        EXPECT_NE(LastSourceDamage(), "");
        EXPECT_EQ(RunCliJob(options, dir / "missing.jpg", dir / "out"), ConvertNoSource);
        EXPECT_EQ(LastSourceDamage(), "");
    }
}

// The first request on the line wins, so --version before -h gives the version. It is found even
// where the rest would not parse, as in "jpeg a.png --help". A single dash with a long name,
// -help, is no request.
TEST(CliTest, HelpAndVersionAreFoundAnywhere) {
    struct Case {
        std::vector<std::string> args;
        CliInfoRequest request;
    } cases[] = {
        {{"--help"}, CliInfoRequest::Help},
        {{"-h"}, CliInfoRequest::Help},
        {{"jpeg", "a.png", "--help"}, CliInfoRequest::Help},
        {{"--version"}, CliInfoRequest::Version},
        {{"--version", "-h"}, CliInfoRequest::Version},
        {{"jpeg", "a.png", "b.jpg"}, CliInfoRequest::None},
        {{"-help"}, CliInfoRequest::None},
        {{}, CliInfoRequest::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindCliInfoRequest(c.args), c.request) << ::testing::PrintToString(c.args);
    }
    // rfind with position 0 matches at the start only, so this tests for a prefix.
    EXPECT_EQ(CliVersionText().rfind("varnel-convert ", 0), 0u);
    EXPECT_EQ(CliVersionText().back(), '\n');
}

TEST(CliTest, OptionsReachTheOperation) {
    test::TempDir dir;
    test::WriteBytes(dir / "s.bmp", [] {
        test::BmpFixture layout;
        layout.width = 32;
        layout.height = 32;
        layout.rgb = test::PatternRgb(32, 32);
        return test::EncodeBmp(layout);
    }());
    CliOptions options;
    std::string error;
    // Each option is followed from its spelling to the field of CliOptions, and --grey further on
    // to the depth of the written file.
    ASSERT_TRUE(ParseCliOptions({"jpeg", dir / "s.bmp", dir / "t.jpg", "--grey", "--quality", "30",
                                 "--smoothing", "20", "--no-optimize"},
                                options, error));
    EXPECT_TRUE(options.greyscale && !options.optimize);
    EXPECT_EQ(options.quality, 30);
    EXPECT_EQ(options.smoothing, 20);
    EXPECT_EQ(RunCliJob(options, dir / "s.bmp", dir / "t.jpg"), ConvertOk);
    // Set directly, past the parser, which refuses quality 0 itself: the operation must check its
    // range too.
    options.quality = 0;
    EXPECT_EQ(RunCliJob(options, dir / "s.bmp", dir / "u.jpg"), ConvertBadArguments);
    RasterImage back;
    ASSERT_EQ(DecodeImageFile(dir / "t.jpg", back), ConvertOk);
    // Eight bits per pixel show that the greyscale option reached the encoder; the BMP source is
    // in colour.
    EXPECT_EQ(back.bitsPerPixel(), 8);
}

}  // namespace
}  // namespace varnel
