// varnel-convert stopped from outside: SIGTERM and SIGHUP as Ctrl-C, a closed standard output,
// a second signal, and the temporary files a killed run leaves for the next run to remove.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "converter/decode.h"
#include "converter/temporary_files.h"
#include "files/temporary_names.h"
#include "fixtures.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    const test::Bytes bytes = test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

test::Bytes Bmp(int width, int height) {
    test::BmpFixture bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.rgb = test::PatternRgb(width, height);
    return test::EncodeBmp(bmp);
}

// in/p00.bmp .. in/p39.bmp and an empty out/; the sources as arguments.
std::string ManySources(const test::TempDir& dir) {
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    const test::Bytes bmp = Bmp(200, 150);
    std::string args;
    for (int i = 0; i < 40; ++i) {
        const std::string name =
            "in/p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".bmp";
        test::WriteBytes(dir / name, bmp);
        args += " " + name;
    }
    return args;
}

bool AnyTemporary(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().ends_with(".tmp")) return true;
    }
    return false;
}

// What every stopped run must leave: whole outputs only, no temporary file.
void ExpectWholeOutputsOnly(const test::TempDir& dir) {
    EXPECT_FALSE(AnyTemporary(dir / "out"));
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
        RasterImage image;
        EXPECT_EQ(DecodeImageFile(entry.path().string(), image), ConvertOk) << entry.path();
    }
}

// What a batch system or a closed terminal sends stops a run the way Ctrl-C does: the files in
// flight finish, no other starts, the summary is printed, and the status is 128 + the signal.
TEST(CliSignalTest, TermAndHangUpStopARunAsCtrlCDoes) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        test::TempDir dir;
        test::ConvertChild child(VARNEL_CONVERT, dir.path(), "png -j 1 -o out" + ManySources(dir));
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.Line(), "in/p00.bmp -> out/p00.png: converted\n");
        ASSERT_EQ(::kill(child.pid(), signal), 0);
        int lines = 1;
        while (!child.Line().empty()) ++lines;
        EXPECT_EQ(child.Wait(), 128 + signal);
        EXPECT_LT(lines, 40);
        const std::string err = ReadText(dir / "err.log");
        EXPECT_NE(err.find(" not started (interrupted), "), std::string::npos) << err;
        ExpectWholeOutputsOnly(dir);
    }
}

// `varnel-convert ... | head -1`: once standard output is closed, the run stops as on SIGPIPE,
// quietly: the summary still goes to standard error, and no message about the pipe.
TEST(CliSignalTest, AClosedOutputStopsTheRunQuietly) {
    test::TempDir dir;
    test::ConvertChild child(VARNEL_CONVERT, dir.path(), "png -j 1 -o out" + ManySources(dir));
    ASSERT_TRUE(child.started());
    ASSERT_FALSE(child.Line().empty());
    child.CloseOutput();
    EXPECT_EQ(child.Wait(), 128 + SIGPIPE);
    const std::string err = ReadText(dir / "err.log");
    EXPECT_NE(err.find(" not started (interrupted), "), std::string::npos) << err;
    EXPECT_EQ(err.find("pipe"), std::string::npos) << err;
    ExpectWholeOutputsOnly(dir);
}

// A second signal while a large picture is being written ends the run at once; its temporary
// file goes with it and no output appears.
TEST(CliSignalTest, ASecondSignalEndsAtOnceAndRemovesTheTemporaryFile) {
    test::TempDir dir;
    fs::create_directories(dir / "out");
    test::WriteBytes(dir / "big.bmp", Bmp(4000, 3000));
    test::ConvertChild child(VARNEL_CONVERT, dir.path(), "png -o out big.bmp");
    ASSERT_TRUE(child.started());
    // Polled until the output's temporary file exists, that is until the writing has begun.
    for (int i = 0; i < 60000 && !AnyTemporary(dir / "out"); ++i) ::usleep(1000);
    ASSERT_TRUE(AnyTemporary(dir / "out"));
    // Two different signals, so that the second cannot merge with a first still pending.
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    ASSERT_EQ(::kill(child.pid(), SIGHUP), 0);
    const int status = child.Wait();
    EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + SIGHUP) << status;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

// A process id of this machine that no longer runs.
pid_t GonePid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Temporary files a killed run left are removed by the next run over that folder; nothing else
// is: not those of a process that runs, not another machine's, not other names, not a folder.
TEST(CliSignalTest, TheNextRunRemovesWhatAKilledRunLeftAndNothingElse) {
    test::TempDir dir;
    fs::create_directories(dir / "out");
    // ".PID-N-HOST.tmp": this machine's tag from a name of this process.
    const std::string tag = NextTemporaryTag();
    const std::string host = tag.substr(tag.rfind('-') + 1, 8);
    const std::string gone = std::to_string(GonePid());
    const std::string live = std::to_string(::getpid());
    const std::vector<std::string> kept = {
        ".a.png." + live + "-0-" + host,           // a process that runs
        ".b.png." + gone + "-0-0badc0de.tmp",      // another machine's
        ".c.png." + gone + "-0.tmp",               // no machine named
        "d.png." + gone + "-0-" + host + ".tmp",   // not hidden: not ours
        ".e.png." + gone + "-x-" + host + ".tmp",  // no counter
    };
    for (const std::string& name : kept) test::WriteBytes(dir / ("out/" + name), {1});
    fs::create_directory(dir / ("out/.f.png." + gone + "-0-" + host + ".tmp"));  // a folder
    const std::string stale = ".p.png." + gone + "-7-" + host + ".tmp";
    test::WriteBytes(dir / ("out/" + stale), {1, 2, 3});
    test::WriteBytes(dir / "p.bmp", Bmp(8, 8));

    test::ConvertChild child(VARNEL_CONVERT, dir.path(), "png -o out p.bmp");
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.Line(), "p.bmp -> out/p.png: converted\n");
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_NE(ReadText(dir / "err.log").find("removed 1 temporary file that a killed run left"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir / ("out/" + stale)));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / ("out/" + name))) << name;
    EXPECT_TRUE(fs::is_directory(dir / ("out/.f.png." + gone + "-0-" + host + ".tmp")));
    EXPECT_EQ(RemoveStaleTemporaryFiles(dir / "out"), 0u);
}

}  // namespace
}  // namespace varnel
