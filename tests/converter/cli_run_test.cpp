// varnel-convert run as a program: what it writes, the lines and summary it prints, its exit
// status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "converter/cli/run_report.h"
#include "converter/converter.h"
#include "converter/decode.h"
#include "fixtures.h"

namespace varnel {
namespace {

using namespace std::string_literals;

struct Ran {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

std::string ReadText(const std::string& path) {
    const test::Bytes bytes = test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `shell` (a command line in which $V is varnel-convert) in folder.
Ran RunShell(const std::string& folder, const std::string& shell) {
    const std::string log = folder + ".log";
    const std::string command = "cd '" + folder + "' && V='" VARNEL_CONVERT "' && { " + shell +
                                "; } >'" + log + ".out' 2>'" + log + ".err'";
    Ran ran;
    const int status = std::system(command.c_str());
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.out = ReadText(log + ".out");
    ran.err = ReadText(log + ".err");
    std::filesystem::remove(log + ".out");
    std::filesystem::remove(log + ".err");
    return ran;
}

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
    std::filesystem::create_directories(dir / "out");
    for (int i = 0; i < 4; ++i) {
        test::WriteBytes(dir / ("in/p" + std::to_string(i) + ".bmp"), Bmp(40 + 9 * i, 30 + 7 * i));
    }
    test::PngFixture png;
    png.width = 20;
    png.height = 10;
    png.samples = test::PatternRgb(20, 10);
    test::WriteBytes(dir / "in/p0.png", test::EncodePng(png));
    test::WriteBytes(dir / "in/broken.bmp", {'B', 'M', 0, 1, 2});
    test::WriteBytes(dir / "big.bmp", Bmp(96, 96));
    ASSERT_EQ(ConvertToJpeg(dir / "big.bmp", dir / "whole.jpg", false, 90, true, 0), ConvertOk);
    std::filesystem::remove(dir / "big.bmp");
    test::Bytes cut = test::ReadBytes(dir / "whole.jpg");
    std::filesystem::remove(dir / "whole.jpg");
    cut.resize(cut.size() / 2);
    test::WriteBytes(dir / "in/cut.jpg", cut);
}

// The bytes varnel-convert writes for source alone.
test::Bytes ConvertedAlone(const test::TempDir& dir, const std::string& format,
                           const std::string& source) {
    const std::string target = dir / "alone.out";
    EXPECT_EQ(Convert(dir.path(), format + " " + source + " " + target).status, kExitAllDone);
    test::Bytes bytes = test::ReadBytes(target);
    std::filesystem::remove(target);
    return bytes;
}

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
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directories(dir / "out");
        const Ran ran = Convert(dir.path(), c.args);
        EXPECT_EQ(ran.status, c.status) << c.args << "\n" << ran.err;
        EXPECT_EQ(ran.err.rfind(c.summary, 0), 0u) << c.args << "\n" << ran.err;
        if (c.status == kExitUsage) {
            EXPECT_TRUE(test::Tree(dir / "out").empty()) << c.args;
        } else {
            // Standard error is no terminal: the summary is all it holds.
            EXPECT_EQ(ran.err.find('\n'), ran.err.size() - 1) << c.args << "\n" << ran.err;
            EXPECT_EQ(ran.err.find('\r'), std::string::npos) << c.args;
        }
    }
}

// True when text holds word as a whole (not as the start of a longer option).
bool Mentions(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const char next = at + word.size() < text.size() ? text[at + word.size()] : ' ';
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
        if (line.rfind(".B", 0) == 0) manual += line + "\n";
    }
    for (std::size_t at; (at = manual.find("\\-")) != std::string::npos;) manual.erase(at, 1);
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
                             "--speed"}) {
        EXPECT_TRUE(Mentions(help, word)) << word;
        EXPECT_TRUE(Mentions(manual, word)) << word;
    }
    for (int status : {kExitAllDone, kExitNothingDone, kExitUsage, kExitSomeFailed, kExitDamaged,
                       kExitInterrupted}) {
        const std::string number = std::to_string(status);
        EXPECT_NE(help.find(" " + number + " "), std::string::npos) << number;
        EXPECT_NE(manual.find(".B " + number + "\n"), std::string::npos) << number;
    }
}

TEST(CliRunTest, SkipExistingLeavesOutputsAloneAndARerunDoesNothing) {
    test::TempDir dir;
    Populate(dir);
    ASSERT_EQ(Convert(dir.path(), "png -o out in/p0.bmp in/p1.bmp").status, kExitAllDone);
    test::WriteBytes(dir / "out/p0.png", {'x'});
    const std::string args = "png --skip-existing -o out in/p0.bmp in/p1.bmp in/p2.bmp";
    Ran ran = Convert(dir.path(), args);
    EXPECT_EQ(ran.status, kExitAllDone);
    EXPECT_EQ(ran.out,
              "in/p0.bmp -> out/p0.png: skipped, output exists\n"
              "in/p1.bmp -> out/p1.png: skipped, output exists\n"
              "in/p2.bmp -> out/p2.png: converted\n");
    EXPECT_EQ(test::ReadBytes(dir / "out/p0.png"), test::Bytes{'x'});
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
    test::WriteBytes(dir / "out/p1.png", {'x'});
    test::WriteBytes(dir / "in/disc.pcd", test::EncodePhotoCd(90, 100, 110));
    test::WriteBytes(dir / "in/anim.gif", {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0});
    const std::string sources =
        " in/p0.bmp in/p1.bmp in/disc.pcd in/broken.bmp in/anim.gif in/none.bmp in/p0.png";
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
        EXPECT_EQ(ran.status, kExitSomeFailed) << c.args;
        EXPECT_EQ(ran.out, c.out) << c.args;
        EXPECT_EQ(ran.err.rfind("varnel-convert: dry run, nothing written: ", 0), 0u) << ran.err;
        EXPECT_TRUE(test::Tree(dir.path()) == tree) << c.args;
    }
}

TEST(CliRunTest, FilesFromAddsListedSourcesFromAFileOrStandardInput) {
    test::TempDir dir;
    Populate(dir);
    test::WriteBytes(dir / "in/two\nlines.bmp", Bmp(8, 8));
    const std::string nulList = "in/p1.bmp\0in/two\nlines.bmp\0"s;
    test::WriteBytes(dir / "nul.list", test::Bytes(nulList.begin(), nulList.end()));
    test::WriteBytes(dir / "lines.list", {'i', 'n', '/', 'p', '2', '.', 'b', 'm', 'p', '\n'});
    struct Case {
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
        for (const auto& [name, bytes] : test::Tree(dir / "out")) outputs.push_back(name);
        EXPECT_EQ(outputs, c.outputs) << c.shell;
    }
}

TEST(CliRunTest, TwoSourcesForOneOutputAndDamagedSourcesAreToldInTheirLines) {
    test::TempDir dir;
    Populate(dir);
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
    EXPECT_EQ(cut.out.rfind("in/cut.jpg -> out/cut.png: converted, source damaged: ", 0), 0u)
        << cut.out;
    RasterImage image;
    EXPECT_EQ(DecodeImageFile(dir / "out/cut.png", image), ConvertOk);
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
    for (const char* args : {"png in/pipe.png out.png", "png in/pipe.png out.png --dry-run",
                             "png -o . in/pipe.png in/bad.tif -j 2"}) {
        SCOPED_TRACE(args);
        // Were the FIFO opened for reading, the run would wait here until timeout ends it.
        const Ran ran = RunShell(dir.path(), "timeout 20 \"$V\" "s + args);
        EXPECT_NE(ran.status, 124) << "waited on the FIFO";
        EXPECT_NE(ran.out.find("in/pipe.png -> "), std::string::npos) << ran.out;
        EXPECT_FALSE(test::Exists(dir / "out.png"));
        EXPECT_FALSE(test::Exists(dir / "pipe.png"));
    }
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
    EXPECT_EQ(ran.status, kExitAllDone) << ran.out << ran.err;
    EXPECT_NE(ran.out.find("1 of 3 files"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("\r\033[K"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("3 converted, 0 skipped, 0 failed"), std::string::npos) << ran.out;
}

// Holds a write lease on a regular file: every other open of it waits until the lease is given
// up (as a file server's lock holds its clients), or the kernel's lease-break time has passed.
class LeaseHolder {
  public:
    explicit LeaseHolder(const std::string& path)
        : savedIo_(std::signal(SIGIO, SIG_IGN)), fd_(::open(path.c_str(), O_RDWR)) {}
    ~LeaseHolder() {
        Release();
        std::signal(SIGIO, savedIo_);
    }
    LeaseHolder(const LeaseHolder&) = delete;
    LeaseHolder& operator=(const LeaseHolder&) = delete;

    bool Take() { return fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0; }
    void Release() {
        if (fd_ < 0) return;
        ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        ::close(fd_);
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
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string command = "cd '" + dir.path() +
                                "' && exec '" VARNEL_CONVERT
                                "' png -j 1 -o out in/p0.bmp in/held.bmp in/p1.bmp in/p2.bmp "
                                "in/p3.bmp 2>err.log";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::unique_ptr<FILE, int (*)(FILE*)> lines(::fdopen(pipeEnds[0], "r"), &std::fclose);
    char line[4096] = {};
    ASSERT_NE(std::fgets(line, sizeof line, lines.get()), nullptr);
    EXPECT_STREQ(line, "in/p0.bmp -> out/p0.png: converted\n");
    ASSERT_EQ(::kill(child, SIGINT), 0);
    std::string rest;
    int status = 0;
    {
        const auto savedPipe = std::signal(SIGPIPE, SIG_IGN);
        lease.Release();
        while (std::fgets(line, sizeof line, lines.get()) != nullptr) rest += line;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::signal(SIGPIPE, savedPipe);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitInterrupted);
    // The held file was either in flight (it has a line) or not yet started.
    EXPECT_TRUE(rest.empty() || rest.rfind("in/held.bmp -> out/held.png: ", 0) == 0) << rest;
    EXPECT_EQ(rest.find("p1.bmp"), std::string::npos) << rest;
    const std::string err = ReadText(dir / "err.log");
    EXPECT_NE(err.find(" not started (interrupted), "), std::string::npos) << err;
    for (const std::string& name : dir.Entries()) EXPECT_EQ(name.find(".tmp"), std::string::npos);
    for (const auto& [name, bytes] : test::Tree(dir / "out")) {
        EXPECT_TRUE(name == "p0.png" || name == "held.png") << name;
        RasterImage image;
        EXPECT_EQ(DecodeImageFile(dir / ("out/" + name), image), ConvertOk) << name;
    }
}

// N processes given the same list and their own K share the job: every file once.
TEST(CliRunTest, ShardsRunByGnuParallelConvertEveryFileOnce) {
    if (std::system("command -v parallel >/dev/null") != 0) {
        GTEST_SKIP() << "GNU Parallel is not installed (apt-get install parallel)";
    }
    test::TempDir dir;
    Populate(dir);
    std::string list;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "many/f" + std::to_string(i) + ".bmp";
        std::filesystem::create_directories(dir / "many");
        test::WriteBytes(dir / name, Bmp(8 + i, 8));
        list += name + "\n";
    }
    test::WriteBytes(dir / "list", test::Bytes(list.begin(), list.end()));
    const Ran ran = RunShell(dir.path(),
                             "parallel --will-cite -j 3 \"$V\" png -o out --files-from list "
                             "--shard {}/3 ::: 0 1 2");
    EXPECT_EQ(ran.status, 0) << ran.err;
    std::map<std::string, int> converted;
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_NE(line.find(": converted"), std::string::npos) << line;
        ++converted[line.substr(0, line.find(" -> "))];
    }
    std::map<std::string, int> once;
    for (int i = 0; i < 10; ++i) once["many/f" + std::to_string(i) + ".bmp"] = 1;
    EXPECT_EQ(converted, once);
    EXPECT_EQ(test::Tree(dir / "out").size(), 10u);
}

}  // namespace
}  // namespace varnel
