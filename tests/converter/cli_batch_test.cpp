#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <thread>

#include "converter/batch_order.h"
#include "converter/cli/run_report.h"
#include "converter/decode.h"
#include "converter/freed_memory.h"
#include "fixtures.h"

namespace varnel {
namespace {

using Jobs = std::vector<std::pair<std::string, std::string>>;
using Order = std::vector<std::vector<std::size_t>>;

TEST(CliBatchTest, JobsSharingAWrittenFileKeepTheirOrder) {
    test::TempDir dir;
    test::WriteBytes(dir / "a.png", {1});
    const std::string d = dir.path();
    ASSERT_EQ(::symlink(d.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::link((dir / "a.png").c_str(), (dir / "hard.png").c_str()), 0);
    struct Case {
        const char* what;
        Jobs jobs;
        Order after;
    } cases[] = {
        {"independent", {{d + "/a.png", d + "/a.jpg"}, {d + "/b.png", d + "/b.jpg"}}, {{}, {}}},
        {"one source read twice",
         {{d + "/a.png", d + "/x.jpg"}, {d + "/a.png", d + "/y.jpg"}},
         {{}, {}}},
        {"same target", {{d + "/a.png", d + "/o.jpg"}, {d + "/b.png", d + "/o.jpg"}}, {{}, {0}}},
        {"target read later",
         {{d + "/a.png", d + "/o.jpg"}, {d + "/o.jpg", d + "/p.jpg"}},
         {{}, {0}}},
        {"source replaced later",
         {{d + "/o.jpg", d + "/p.jpg"}, {d + "/a.png", d + "/o.jpg"}},
         {{}, {0}}},
        {"other spelling",
         {{d + "/a.png", d + "/o.jpg"}, {d + "/b.png", d + "/./o.jpg"}},
         {{}, {0}}},
        {"through a folder link",
         {{d + "/a.png", d + "/o.jpg"}, {d + "/b.png", d + "/link/o.jpg"}},
         {{}, {0}}},
        {"hard link of a target",
         {{d + "/b.png", d + "/a.png"}, {d + "/hard.png", d + "/z.jpg"}},
         {{}, {0}}},
        {"chain",
         {{d + "/a", d + "/o"}, {d + "/b", d + "/c"}, {d + "/o", d + "/o"}},
         {{}, {}, {0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(BatchJobOrder(c.jobs), c.after) << c.what;
}

TEST(CliBatchTest, RunsEveryJobAfterTheJobsItWaitsForAndReportsInOrder) {
    // Job i waits for i - 1 when i is a multiple of 3, and for i - 5 when i is odd.
    Order after(40);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i % 3 == 0 && i >= 1) after[i].push_back(i - 1);
        if (i % 2 == 1 && i >= 5) after[i].push_back(i - 5);
    }
    for (int workers : {1, 2, 4}) {
        std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[after.size()]);
        for (std::size_t i = 0; i < after.size(); ++i) done[i] = false;
        std::atomic<int> early{0};
        std::vector<std::size_t> reported;
        BatchSettings settings;
        settings.workers = workers;
        RunBatchInOrder(
            after, settings,
            [&](std::size_t i) {
                for (std::size_t j : after[i]) early += done[j] ? 0 : 1;
                done[i] = true;
                return static_cast<int>(i) * 2;
            },
            [&](std::size_t i, int result) {
                EXPECT_EQ(result, static_cast<int>(i) * 2);
                reported.push_back(i);
            });
        EXPECT_EQ(early, 0) << workers;
        ASSERT_EQ(reported.size(), after.size()) << workers;
        for (std::size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(reported[i], i) << workers;
    }
}

// With weights the heaviest job among the next kTakeAhead goes first, never before a job it waits
// for; a batch taken that way still runs every job after its waits and reports in list order.
TEST(CliBatchTest, HeavierJobsAreTakenFirstWithinTheLookAhead) {
    const auto weights = [](std::vector<std::uint64_t> w) {
        return [w](std::size_t i) { return w[i]; };
    };
    struct Case {
        const char* what;
        Order after;
        std::vector<std::uint64_t> weight;
        std::vector<std::size_t> order;
    } cases[] = {
        {"heaviest first", {{}, {}, {}, {}}, {1, 5, 3, 5}, {1, 3, 2, 0}},
        {"not before its wait", {{}, {}, {1}}, {1, 2, 9}, {1, 2, 0}},
        {"a wait not yet taken", {{}, {0}, {}}, {1, 9, 2}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatchTakeOrder(c.after, weights(c.weight)), c.order) << c.what;
        std::vector<std::size_t> listOrder(c.after.size());
        std::iota(listOrder.begin(), listOrder.end(), std::size_t{0});
        EXPECT_EQ(BatchTakeOrder(c.after, nullptr), listOrder) << c.what;
    }
    // Beyond the look-ahead a heavier job waits its turn: job 0 is taken before the heavy last.
    Order many(kTakeAhead + 1);
    std::vector<std::uint64_t> rising(many.size(), 1);
    rising.back() = 100;
    EXPECT_EQ(BatchTakeOrder(many, weights(rising)).front(), 0u);

    Order after(40);
    std::vector<std::uint64_t> weight(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i % 3 == 0 && i >= 1) after[i].push_back(i - 1);
        weight[i] = (i * 7919) % 13;
    }
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[after.size()]);
    for (std::size_t i = 0; i < after.size(); ++i) done[i] = false;
    std::atomic<int> early{0};
    std::vector<std::size_t> reported;
    BatchSettings settings;
    settings.workers = 4;
    settings.weight = weights(weight);
    RunBatchInOrder(
        after, settings,
        [&](std::size_t i) {
            for (std::size_t j : after[i]) early += done[j] ? 0 : 1;
            done[i] = true;
            return 0;
        },
        [&](std::size_t i, int) { reported.push_back(i); });
    EXPECT_EQ(early, 0);
    ASSERT_EQ(reported.size(), after.size());
    for (std::size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(reported[i], i);
}

// With an idle callback the calling thread only waits and calls it, also with one worker: a
// window can paint while the files are converted, and the order still holds.
TEST(CliBatchTest, AnIdleCallerRunsNoJobAndIsCalledWhileItWaits) {
    Order after(6);
    after[3].push_back(1);
    for (int workers : {1, 2}) {
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> idleCalls{0};
        std::atomic<bool> onCaller{false};
        std::vector<std::size_t> reported;
        BatchSettings settings;
        settings.workers = workers;
        settings.idle = [&] { ++idleCalls; };
        settings.idleEvery = std::chrono::milliseconds(1);
        RunBatchInOrder(
            after, settings,
            [&](std::size_t i) {
                if (std::this_thread::get_id() == caller) onCaller = true;
                // The first job lasts until the caller has been idle at least once.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (i == 0 && idleCalls == 0 && std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::yield();
                }
                return static_cast<int>(i);
            },
            [&](std::size_t i, int result) {
                EXPECT_EQ(result, static_cast<int>(i));
                reported.push_back(i);
            });
        EXPECT_FALSE(onCaller) << workers;
        EXPECT_GT(idleCalls, 0) << workers;
        EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5})) << workers;
    }
}

// Resident memory of this process in bytes.
long long ResidentBytes() {
    long long pages = 0, resident = 0;
    std::unique_ptr<FILE, int (*)(FILE*)> statm(std::fopen("/proc/self/statm", "r"), &std::fclose);
    if (!statm || std::fscanf(statm.get(), "%lld %lld", &pages, &resident) != 2) return -1;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// The heaps keep freed blocks for the next file while a batch runs, and give them back when it
// ends: a batch on the calling thread leaves no memory behind. (The heap of a worker thread keeps
// up to 64 MiB free at its top for the next batch.)
TEST(CliBatchTest, ABatchOnTheCallingThreadGivesBackWhatItKept) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators do not keep freed blocks";
#endif
    KeepFreedMemoryForReuse();
    constexpr std::size_t kBlock = 24u << 20;
    const long long before = ResidentBytes();
    std::atomic<char*> seen{nullptr};
    RunBatchInOrder(
        Order(8), {},
        [&](std::size_t) {
            std::unique_ptr<char[]> block(new char[kBlock]);
            std::memset(block.get(), 1, kBlock);
            seen.store(block.get());  // the block escapes, so it is really allocated and filled
            return static_cast<int>(block[kBlock - 1]);
        },
        [](std::size_t, int result) { EXPECT_EQ(result, 1); });
    EXPECT_LT(ResidentBytes() - before, static_cast<long long>(kBlock / 2));
}

// While a MapLargeBlocks lives, on this thread or another, a block of several MiB that the heap
// cannot serve from free space is mapped on its own (and so given back as soon as it is freed);
// after the last one, with the kept limits, the heap grows for it. Run in a fresh process, whose
// heap holds no free space of earlier tests.
TEST(CliBatchTest, LargeBlocksAreMappedOnlyWhileAMapLargeBlocksLives) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators map blocks by their own rules";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto check = [] {
        KeepFreedMemoryForReuse();
        std::atomic<char*> seen{nullptr};
        const auto mapped = [&] {
            const std::size_t before = ::mallinfo2().hblkhd;
            std::unique_ptr<char[]> block(new char[8u << 20]);
            seen.store(block.get());  // the block escapes, so it is really allocated
            return ::mallinfo2().hblkhd > before;
        };
        int wrong = 0;
        {
            const MapLargeBlocks outer;
            wrong += mapped() ? 0 : 1;
            std::thread([&] {
                const MapLargeBlocks inner;
                wrong += mapped() ? 0 : 2;
            }).join();
            wrong += mapped() ? 0 : 4;  // the outer one still lives
        }
        wrong += mapped() ? 8 : 0;
        std::exit(wrong);
    };
    EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

// Runs varnel-convert in folder with the arguments; returns its exit code and fills output.
int RunConvert(const std::string& folder, const std::string& args, std::string& output) {
    const std::string command = "cd '" + folder + "' && '" VARNEL_CONVERT "' " + args;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    if (!pipe) return -1;
    char buffer[4096];
    output.clear();
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        output.append(buffer, n);
    }
    const int status = ::pclose(pipe.release());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliBatchTest, SeveralWorkersGiveTheOutputsLinesAndExitCodeOfOne) {
    // Sources of several sizes and formats, a broken and a missing one, two sources with one
    // output name (the later is refused), and an output that a later job reads and replaces.
    auto populate = [](const std::string& folder) {
        std::filesystem::create_directories(folder + "/in");
        std::filesystem::create_directories(folder + "/out");
        for (int i = 0; i < 8; ++i) {
            test::BmpFixture bmp;
            bmp.width = 40 + 37 * i;
            bmp.height = 30 + 23 * i;
            bmp.rgb = test::PatternRgb(bmp.width, bmp.height);
            test::WriteBytes(folder + "/in/p" + std::to_string(i) + ".bmp", test::EncodeBmp(bmp));
        }
        test::PngFixture png;
        png.width = 90;
        png.height = 70;
        png.samples = test::PatternRgb(90, 70);
        test::WriteBytes(folder + "/in/p3.png", test::EncodePng(png));
        test::WriteBytes(folder + "/in/broken.bmp", {'B', 'M', 0, 1, 2});
        test::WriteBytes(folder + "/out/old.bmp", test::ReadBytes(folder + "/in/p1.bmp"));
    };
    const std::string sources =
        "in/p0.bmp in/p1.bmp in/p2.bmp in/p3.bmp in/p3.png in/broken.bmp in/none.bmp in/p4.bmp "
        "in/p5.bmp in/p6.bmp in/p7.bmp in/p2.bmp out/old.bmp";
    for (const char* format : {"jpeg --quality 80", "png", "bmp", "tiff"}) {
        test::TempDir one, two;
        populate(one.path());
        populate(two.path());
        // The bmp batch also converts out/p2.bmp, written earlier in the same batch, onto itself.
        const std::string extra = std::string(format) == "bmp" ? " out/p2.bmp" : "";
        std::string outOne, outTwo;
        const std::string args = std::string(format) + " -o out " + sources + extra;
        const int codeOne = RunConvert(one.path(), args + " -j 1", outOne);
        const int codeTwo = RunConvert(two.path(), args + " -j 2", outTwo);
        EXPECT_EQ(codeOne, kExitSomeFailed) << format;
        EXPECT_EQ(codeTwo, codeOne) << format;
        EXPECT_EQ(outTwo, outOne) << format;
        const auto treeOne = test::Tree(one.path());
        EXPECT_TRUE(test::Tree(two.path()) == treeOne) << format;
        EXPECT_EQ(one.BackingFiles(), 0);
    }
}

// Names are bytes to the tool: a name that is not valid UTF-8 (GBK, as an archive from another
// system leaves it) is read and written like any other, in both forms.
TEST(CliBatchTest, ANameThatIsNotUtf8IsConvertedLikeAnyOther) {
    const std::string name = "\xb2\xe2\xca\xd4";
    struct Case {
        const char* what;
        std::string args;
        std::string output;
    } cases[] = {
        {"one file", "png '" + name + ".bmp' '" + name + ".png'", name + ".png"},
        {"into a folder", "png -o out '" + name + ".bmp'", "out/" + name + ".png"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        std::filesystem::create_directories(dir / "out");
        test::BmpFixture bmp;
        bmp.width = 12;
        bmp.height = 7;
        bmp.rgb = test::PatternRgb(bmp.width, bmp.height);
        const test::Bytes source = test::EncodeBmp(bmp);
        test::WriteBytes(dir / (name + ".bmp"), source);
        std::string output;
        EXPECT_EQ(RunConvert(dir.path(), c.args, output), 0) << c.what << ": " << output;
        RasterImage image;
        ASSERT_EQ(DecodeImageFile(dir / c.output, image), ConvertOk) << c.what;
        EXPECT_EQ(image.width(), 12) << c.what;
        EXPECT_EQ(image.height(), 7) << c.what;
        EXPECT_EQ(test::ReadBytes(dir / (name + ".bmp")), source) << c.what;
    }
}

}  // namespace
}  // namespace varnel
