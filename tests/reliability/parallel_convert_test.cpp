// Ten varnel-convert processes at once, converting overlapping and distinct
// sources into one output folder, with TMPDIR at a folder of the test's own.
// Afterwards every output must decode and be, byte for byte, what a run of the
// same command alone writes; a name that several processes write from
// different sources must hold one whole output of one of them, never a mix.
// Nothing may be left in TMPDIR (backing files) or in the output folder
// (temporary targets).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../converter/fixtures.h"
#include "converter/converter.h"

extern char** environ;

namespace varnel {
namespace {

using test::Bytes;

constexpr int kProcesses = 10;
constexpr int kSourcesEach = 6;

// The sources, in the order the processes take them from: BMP, PNG and TIFF
// pictures; p3.bmp and p3.png share an output name.
std::vector<std::string> MakeSources(const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        test::BmpFixture bmp;
        bmp.width = 160 + 41 * i;
        bmp.height = 120 + 29 * i;
        bmp.rgb = test::PatternRgb(bmp.width, bmp.height);
        names.push_back(std::string("p").append(std::to_string(i)).append(".bmp"));
        test::WriteBytes(folder + "/" + names.back(), test::EncodeBmp(bmp));
    }
    for (const char* name : {"p3.png", "q0.png", "q1.png"}) {
        test::PngFixture png;
        png.width = 150 + 10 * static_cast<int>(names.size());
        png.height = 140;
        png.samples = test::PatternRgb(png.width, png.height);
        names.push_back(name);
        test::WriteBytes(folder + "/" + name, test::EncodePng(png));
    }
    names.push_back("q2.tif");
    EXPECT_EQ(ConvertToTiff(folder + "/p5.bmp", folder + "/q2.tif", false), ConvertOk);
    return names;
}

// The command line of process k: a format (with quality for JPEG) and a window
// of kSourcesEach sources that overlaps those of other processes.
std::vector<std::string> Arguments(int k, const std::string& in, const std::string& out,
                                   const std::vector<std::string>& sources) {
    static const char* const kFormats[] = {"jpeg", "png", "bmp", "tiff"};
    std::vector<std::string> args = {VARNEL_CONVERT, kFormats[k % 4]};
    if (k % 4 == 0) args.insert(args.end(), {"--quality", "80"});
    // Process 3 is given both p3 sources: the later one replaces the earlier one's output.
    args.insert(args.end(), {"-o", out, "--overwrite-within-run"});
    for (int j = 0; j < kSourcesEach; ++j) {
        args.push_back(in + "/" + sources[(k * 5 + j) % sources.size()]);
    }
    return args;
}

pid_t Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::map<std::string, Bytes> Files(const std::string& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = test::ReadBytes(entry.path().string());
    }
    return files;
}

TEST(ParallelConvertTest, TenProcessesIntoOneFolderWriteWholeOutputs) {
    test::TempDir dir;  // also points TMPDIR at dir.backingFolder()
    const std::vector<std::string> sources = MakeSources(dir / "in");
    ASSERT_EQ(dir.BackingFiles(), 0);

    // Each command alone, one after another, each into a folder of its own.
    std::vector<std::map<std::string, Bytes>> alone(kProcesses);
    for (int k = 0; k < kProcesses; ++k) {
        const std::string out = dir / ("alone" + std::to_string(k));
        std::filesystem::create_directories(out);
        ASSERT_EQ(Wait(Start(Arguments(k, dir / "in", out, sources))), 0) << k;
        alone[k] = Files(out);
        ASSERT_FALSE(alone[k].empty()) << k;
    }

    // All ten at once into one folder.
    const std::string shared = dir / "shared";
    std::filesystem::create_directories(shared);
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> pids;
    for (int k = 0; k < kProcesses; ++k)
        pids.push_back(Start(Arguments(k, dir / "in", shared, sources)));
    for (int k = 0; k < kProcesses; ++k) EXPECT_EQ(Wait(pids[k]), 0) << "process " << k;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    // The candidates for each output: what each process that writes it writes alone.
    std::map<std::string, std::vector<const Bytes*>> candidates;
    for (const auto& files : alone) {
        for (const auto& [name, bytes] : files) candidates[name].push_back(&bytes);
    }
    const auto outputs = Files(shared);
    std::set<std::string> names, expected;
    for (const auto& entry : outputs) names.insert(entry.first);
    for (const auto& entry : candidates) expected.insert(entry.first);
    EXPECT_EQ(names, expected) << "no temporary target left, no output missing";

    int contested = 0;
    for (const auto& [name, bytes] : outputs) {
        const auto& options = candidates[name];
        const auto same = [](const Bytes* a, const Bytes& b) { return *a == b; };
        const bool differ = std::any_of(options.begin(), options.end(),
                                        [&](const Bytes* b) { return !same(b, *options.front()); });
        contested += differ ? 1 : 0;
        EXPECT_TRUE(std::any_of(options.begin(), options.end(),
                                [&](const Bytes* b) { return same(b, bytes); }))
            << name << ": not the whole output of any writer (" << options.size() << " wrote it)";
        EXPECT_EQ(ConvertToBmp(dir / "shared/" + name, dir / "check.bmp"), ConvertOk) << name;
    }
    EXPECT_GT(contested, 0) << "some name is written from different sources";
    EXPECT_EQ(dir.BackingFiles(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.backingFolder())) << "nothing left in TMPDIR";
    std::printf(
        "ten processes: %zu outputs (%d written from different sources) in %.0f ms, all "
        "whole and equal to a lone run's\n",
        outputs.size(), contested, ms);
}

}  // namespace
}  // namespace varnel
