/*
 * Runs the conversions from file to file and checks both the picture that comes out and what is
 * left in the folder. A generated PNG is written to a temporary folder, converted, decoded back to
 * 24-bit pixels and compared with the source's own pixels. The failure tests instead compare
 * result codes, the old target's bytes and the folder's listing, so a lost target or a stray
 * temporary file shows. Most tests draw on one shared table of operations, whose names and
 * positions both carry meaning for them.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "converter/converter.h"
#include "converter/decode.h"
#include "files/target_file.h"
#include "fixtures.h"

namespace varnel {
namespace {

using test::Bytes;

// One conversion, as the callers make them.
struct Operation {
    // Not just a label: tests search it for "jpeg" to allow loss and for "grey" to expect grey
    // pixels, so a new entry must be named to match.
    const char* name;
    // Takes the source path, then the target path.
    std::function<ConvertResult(const std::string&, const std::string&)> run;
};

// The order matters: RgbaPngLosesAlphaOnly picks entries 2, 3 and 5 by position. The table is
// built once, on first use, and is then just read, so the threads of the concurrent test can share
// it without a lock.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> operations = {
        {"jpeg", [](auto& s, auto& t) { return ConvertToJpeg(s, t, false, 100, true, 0); }},
        {"grey jpeg", [](auto& s, auto& t) { return ConvertToJpeg(s, t, true, 80, false, 10); }},
        {"bmp", [](auto& s, auto& t) { return ConvertToBmp(s, t); }},
        {"tiff", [](auto& s, auto& t) { return ConvertToTiff(s, t, false); }},
        {"grey tiff", [](auto& s, auto& t) { return ConvertToTiff(s, t, true); }},
        {"png", [](auto& s, auto& t) { return ConvertToPng(s, t, 24); }},
    };
    return operations;
}

Bytes SourcePng(int width = 12, int height = 7) {
    test::PngFixture layout;
    layout.width = width;
    layout.height = height;
    layout.samples = test::PatternRgb(width, height);
    return test::EncodePng(layout);
}

// Brings any depth to three bytes a pixel, so a grey result can be compared with a colour one. If
// the depth cannot be converted the result is empty, which the callers' size or content checks
// then catch.
Bytes Decode(const std::string& path) {
    RasterImage image;
    EXPECT_EQ(DecodeImageFile(path, image), ConvertOk) << path;
    RasterImage rgb;
    return ConvertDepth(image, rgb, 24) ? test::Pixels(rgb) : Bytes{};
}

// Bad arguments, bad sources and bad targets each have their own code. The quality and smoothing
// cases sit just outside the range: 0 and 101, -1 and 101, while quality 100 and smoothing 0
// succeed in the tests below.
TEST(OperationsTest, ResultCodesAndWhatTheyLeaveBehind) {
    test::TempDir dir;
    test::WriteBytes(dir / "good.png", SourcePng());
    test::WriteBytes(dir / "junk.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    std::filesystem::create_directory(dir / "folder");
    const std::string good = dir / "good.png", target = dir / "out";
    struct Case {
        const char* name;
        std::function<ConvertResult()> run;
        ConvertResult result;
    } cases[] = {
        {"missing source", [&] { return ConvertToBmp(dir / "none.png", target); }, ConvertNoSource},
        {"folder as source", [&] { return ConvertToPng(dir / "folder", target, 24); },
         ConvertUnreadable},
        {"unreadable source", [&] { return ConvertToTiff(dir / "junk.png", target, false); },
         ConvertUnreadable},
        {"empty source", [&] { return ConvertToBmp("", target); }, ConvertBadArguments},
        {"empty target", [&] { return ConvertToTiff(good, "", true); }, ConvertBadArguments},
        {"png at 8 bits", [&] { return ConvertToPng(good, target, 8); }, ConvertBadArguments},
        {"quality 0", [&] { return ConvertToJpeg(good, target, false, 0, true, 0); },
         ConvertBadArguments},
        {"quality 101", [&] { return ConvertToJpeg(good, target, false, 101, true, 0); },
         ConvertBadArguments},
        {"smoothing 101", [&] { return ConvertToJpeg(good, target, false, 50, true, 101); },
         ConvertBadArguments},
        {"smoothing -1", [&] { return ConvertToJpeg(good, target, false, 50, true, -1); },
         ConvertBadArguments},
        {"missing target folder", [&] { return ConvertToBmp(good, dir / "no/out.bmp"); },
         ConvertWriteFailed},
        {"target is a folder", [&] { return ConvertToBmp(good, dir / "folder"); },
         ConvertWriteFailed},
    };
    // Taken after the fixtures are written, so the listing must stay exactly this through all the
    // cases; target itself must never appear.
    const auto before = dir.Entries();
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), c.result) << c.name;
        EXPECT_EQ(dir.Entries(), before) << c.name << ": nothing created";
        EXPECT_EQ(dir.BackingFiles(), 0) << c.name;
    }
    EXPECT_STREQ(ConvertResultText(ConvertOk), "converted");
    EXPECT_STREQ(ConvertResultText(ConvertWriteFailed), "target not written");
}

TEST(OperationsTest, EveryOperationRoundTrips) {
    test::TempDir dir;
    test::WriteBytes(dir / "src.png", SourcePng());
    const Bytes original = Decode(dir / "src.png");
    for (const Operation& op : Operations()) {
        // The target has no extension and is replaced by each operation in turn: the format
        // follows from the function called, and the decoder has to tell it from the content.
        ASSERT_EQ(op.run(dir / "src.png", dir / "out"), ConvertOk) << op.name;
        const Bytes back = Decode(dir / "out");
        // Must stop the test on a mismatch, since the loop below indexes original by positions in
        // back.
        ASSERT_EQ(back.size(), original.size()) << op.name;
        const bool lossy = std::string(op.name).find("jpeg") != std::string::npos;
        const bool grey = std::string(op.name).find("grey") != std::string::npos;
        int worst = 0;
        for (std::size_t i = 0; i < back.size(); i += 3) {
            const std::uint8_t* o = &original[i];
            // A grey result decodes to three equal channels, so the same grey value is expected in
            // each of them.
            const int expected[3] = {grey ? GreyOf(o[0], o[1], o[2]) : o[0],
                                     grey ? GreyOf(o[0], o[1], o[2]) : o[1],
                                     grey ? GreyOf(o[0], o[1], o[2]) : o[2]};
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(back[i + k] - expected[k]));
        }
        // JPEG may be off by up to 40 levels in a channel; the others must match exactly, which
        // holds the grey TIFF to GreyOf's own rounding.
        EXPECT_LE(worst, lossy ? 40 : 0) << op.name;
        EXPECT_EQ(dir.BackingFiles(), 0) << op.name;
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out", "src.png"})) << op.name;
    }
}

TEST(OperationsTest, GreyJpegToBmpHasEqualChannels) {
    test::TempDir dir;
    test::WriteBytes(dir / "src.png", SourcePng());
    ASSERT_EQ(ConvertToJpeg(dir / "src.png", dir / "grey.jpg", true, 90, true, 0), ConvertOk);
    ASSERT_EQ(ConvertToBmp(dir / "grey.jpg", dir / "out.bmp"), ConvertOk);
    RasterImage bmp;
    ASSERT_EQ(DecodeImageFile(dir / "out.bmp", bmp), ConvertOk);
    // Without this a lower depth would make the steps of three below compare neighbouring pixels
    // instead of the channels of one.
    ASSERT_EQ(bmp.bitsPerPixel(), 24);
    const Bytes p = test::Pixels(bmp);
    for (std::size_t i = 0; i < p.size(); i += 3) {
        ASSERT_TRUE(p[i] == p[i + 1] && p[i] == p[i + 2]) << i;
    }
}

// The source has to be read in full before its path is replaced. The two steps chain: the JPEG is
// made from the BMP that the first conversion left under the same name.
TEST(OperationsTest, SourceConvertedOntoItsOwnPath) {
    test::TempDir dir;
    test::WriteBytes(dir / "pic", SourcePng());
    const Bytes original = Decode(dir / "pic");
    ASSERT_EQ(ConvertToBmp(dir / "pic", dir / "pic"), ConvertOk);
    // The first byte tells the format whatever the name: a BMP starts with 'B', a JPEG with 0xFF.
    EXPECT_EQ(test::ReadBytes(dir / "pic")[0], 'B');
    EXPECT_EQ(Decode(dir / "pic"), original);
    ASSERT_EQ(ConvertToJpeg(dir / "pic", dir / "pic", false, 90, true, 0), ConvertOk);
    EXPECT_EQ(test::ReadBytes(dir / "pic")[0], 0xFF);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pic"});
}

TEST(OperationsTest, ReadOnlyTargetIsRefusedAndKept) {
    // Run as root too: the rule is the file's own mode, not whether the caller could write it.
    test::TempDir dir;
    test::WriteBytes(dir / "src.png", SourcePng());
    const Bytes old = {'o', 'l', 'd'};
    for (const Operation& op : Operations()) {
        // The mode goes back to 0644 at the end of each pass, because a caller other than root
        // cannot open a 0444 file for writing.
        test::WriteBytes(dir / "target", old);
        ::chmod((dir / "target").c_str(), 0444);
        EXPECT_EQ(op.run(dir / "src.png", dir / "target"), ConvertWriteFailed) << op.name;
        EXPECT_EQ(test::ReadBytes(dir / "target"), old) << op.name;
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"src.png", "target"})) << op.name;
        ::chmod((dir / "target").c_str(), 0644);
    }
    // A mode granting write to anybody is writable, and the replacement keeps that mode.
    ::chmod((dir / "target").c_str(), 0620);
    ASSERT_EQ(ConvertToBmp(dir / "src.png", dir / "target"), ConvertOk);
    struct stat st {};
    ::stat((dir / "target").c_str(), &st);
    // The mask drops the file type bits that st_mode also holds, leaving the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0620u);
}

// Targets whose names come close to the 255-byte limit are written, new or replacing a file.
TEST(OperationsTest, NamesNearTheLengthLimitAreWritten) {
    test::TempDir dir;
    test::WriteBytes(dir / "src.png", SourcePng());
    std::string chinese;
    for (int i = 0; i < 83; ++i) chinese += "\xE5\x9B\xBE";  // 图: 3 bytes, 249 in all
    // A name of 255 bytes leaves no room for a suffix, so a temporary name made by appending to
    // the target's would be refused by the filesystem. The last name is 225 + 5 = 230 bytes.
    const std::string names[] = {
        std::string(251, 'a') + ".png",  // 255 bytes
        chinese + ".png",                // 253 bytes; cut at a character boundary
        chinese.substr(0, 75 * 3) + ".jpeg",
    };
    for (const Operation& op : Operations()) {
        for (const std::string& name : names) {
            for (int round = 0; round < 2; ++round) {  // new, then replacing
                EXPECT_EQ(op.run(dir / "src.png", dir / name), ConvertOk)
                    << op.name << " " << name.size() << " bytes, round " << round;
            }
            std::vector<std::string> expected{name, "src.png"};
            // Sorted because the order differs by name: the one of a's comes before src.png, the
            // Chinese ones, starting with byte 0xE5, after it.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(dir.Entries(), expected) << op.name << ": no temporary file left";
            // Removed so that round 0 of the next operation creates the file anew.
            std::filesystem::remove(dir / name);
        }
    }
}

TEST(OperationsTest, FailingWriteLeavesOldTargetIntact) {
    test::TempDir dir;
    // Large enough that even the JPEG outputs pass the 2000 bytes allowed below; a smaller picture
    // might be written whole and the failure never come.
    test::WriteBytes(dir / "src.png", SourcePng(300, 200));
    const Bytes old = {'o', 'l', 'd'};
    for (const Operation& op : Operations()) {
        for (long long allowed : {0LL, 10LL, 2000LL}) {  // every target here is larger
            test::WriteBytes(dir / "target", old);
            {
                // The inner block ends the failure before the checks, and before the next pass
                // writes its own fixture.
                ScopedWriteFailure full(allowed);
                EXPECT_EQ(op.run(dir / "src.png", dir / "target"), ConvertWriteFailed)
                    << op.name << " after " << allowed << " bytes";
            }
            EXPECT_EQ(test::ReadBytes(dir / "target"), old) << op.name << " " << allowed;
            EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"src.png", "target"}))
                << op.name << ": temporary file removed";
        }
        // The source itself, converted in place, survives a failed write.
        const Bytes source = test::ReadBytes(dir / "src.png");
        {
            ScopedWriteFailure full(100);
            // Here the old target is also the source, so a write that began by truncating the
            // target would lose the picture itself.
            EXPECT_EQ(op.run(dir / "src.png", dir / "src.png"), ConvertWriteFailed) << op.name;
        }
        EXPECT_EQ(test::ReadBytes(dir / "src.png"), source) << op.name;
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

TEST(OperationsTest, FullFilesystemLeavesOldTargetIntact) {
    test::TempDir dir;
    const std::string mountPoint = dir / "small";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount permission); the "
                        "write-failure seam covers the same path";
    }
    // Locals are destroyed in reverse order, so this unmounts before dir's destructor runs; a
    // folder still mounted on cannot be removed.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{mountPoint};
    // Kept outside the mount so that it takes none of the 64 KiB. The BMP needs 200 * 200 * 3 =
    // 120000 bytes of pixels against 65536 available, so the disk fills partway through.
    test::WriteBytes(dir / "src.png", SourcePng(200, 200));  // 120 KB as BMP
    test::WriteBytes(mountPoint + "/target.bmp", {'o', 'l', 'd'});
    EXPECT_EQ(ConvertToBmp(dir / "src.png", mountPoint + "/target.bmp"), ConvertWriteFailed);
    EXPECT_EQ(test::ReadBytes(mountPoint + "/target.bmp"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mountPoint), {}), 1)
        << "temporary file removed";
}

TEST(OperationsTest, TenConcurrentConversions) {
    test::TempDir dir;
    std::vector<Bytes> expected;
    for (int i = 0; i < 10; ++i) {
        // Each source has its own size, from 40x30 to 49x48, so an output mixed up with another
        // thread's fails the size check.
        test::WriteBytes(dir / ("src" + std::to_string(i)), SourcePng(40 + i, 30 + 2 * i));
        expected.push_back(Decode(dir / ("src" + std::to_string(i))));
    }
    for (int round = 0; round < 3; ++round) {
        // Sized before the threads start: each writes its own element, so no lock is needed and
        // nothing moves.
        std::vector<ConvertResult> results(10);
        std::vector<std::thread> threads;
        for (int i = 0; i < 10; ++i) {
            // i is copied because the loop changes it while threads run; the rest is taken by
            // reference and outlives them, as they are joined within the same round.
            threads.emplace_back([&, i] {
                // The shift by round gives each source a different operation each time: source 4
                // gets grey tiff, then png, then jpeg, as 6 % 6 is 0.
                const Operation& op = Operations()[(i + round) % Operations().size()];
                const std::string n = std::to_string(i);
                // Both operations with jpeg in their name run here as the same colour conversion
                // at quality 100.
                results[i] =
                    std::string(op.name).find("jpeg") != std::string::npos
                        ? ConvertToJpeg(dir / ("src" + n), dir / ("out" + n), false, 100, true, 0)
                        : op.run(dir / ("src" + n), dir / ("out" + n));
            });
        }
        for (auto& t : threads) t.join();
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(results[i], ConvertOk) << i;
            const Bytes back = Decode(dir / ("out" + std::to_string(i)));
            ASSERT_EQ(back.size(), expected[i].size()) << i;
            // These two are compared byte for byte; for the other operations the size alone is
            // checked.
            if (Operations()[(i + round) % Operations().size()].name == std::string("png") ||
                Operations()[(i + round) % Operations().size()].name == std::string("bmp")) {
                EXPECT_EQ(back, expected[i]) << i;
            }
        }
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

TEST(OperationsTest, RgbaPngLosesAlphaOnly) {
    test::TempDir dir;
    test::PngFixture layout;
    layout.width = 2;
    layout.colourType = 6;
    // One row of two pixels, the first fully transparent. Its 10, 20, 30 must come through
    // unchanged, so alpha is dropped and not blended with a background.
    layout.samples = {10, 20, 30, 0, 200, 100, 50, 255};
    test::WriteBytes(dir / "rgba.png", test::EncodePng(layout));
    // bmp, colour tiff and png: the operations that keep colours exactly.
    for (const Operation& op : {Operations()[2], Operations()[3], Operations()[5]}) {
        ASSERT_EQ(op.run(dir / "rgba.png", dir / "out"), ConvertOk) << op.name;
        EXPECT_EQ(Decode(dir / "out"), (Bytes{10, 20, 30, 200, 100, 50})) << op.name;
    }
}

}  // namespace
}  // namespace varnel
