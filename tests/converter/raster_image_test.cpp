#include "converter/raster_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include "converter/backing_store.h"
#include "converter/converter.h"
#include "converter/shortage.h"
#include "fixtures.h"

namespace varnel {
namespace {

using test::Bytes;
using test::MakeImage;
using test::Pixels;

TEST(RasterImageTest, AllocationRules) {
    struct Case {
        int width, height, bits, palette;
        bool ok;
    } cases[] = {
        {1, 1, 8, 0, true},        {3, 2, 24, 0, true},          {2, 2, 32, 0, true},
        {1, 1, 8, 256, true},      {0, 1, 24, 0, false},         {1, 0, 24, 0, false},
        {-1, 5, 24, 0, false},     {1, 1, 16, 0, false},         {1, 1, 8, 257, false},
        {1, 1, 24, 2, false},      {65000, 65000, 24, 0, false},  // above the pixel limit
        {1 << 28, 2, 8, 0, false},
    };
    for (const Case& c : cases) {
        RasterImage image;
        ASSERT_TRUE(image.Allocate(2, 2, 24, 0));
        EXPECT_EQ(image.Allocate(c.width, c.height, c.bits, c.palette), c.ok)
            << c.width << "x" << c.height << "x" << c.bits << " palette " << c.palette;
        if (!c.ok) {
            EXPECT_TRUE(image.empty());
            EXPECT_EQ(image.bitsPerPixel(), 0);
            continue;
        }
        EXPECT_EQ(image.rowBytes(), static_cast<std::size_t>(c.width * c.bits / 8));
        EXPECT_EQ(image.paletteCount(), c.palette);
        const Bytes pixels = Pixels(image);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<long>(pixels.size()))
            << "new pixels read as zero";
    }
}

TEST(RasterImageTest, PixelLimitSitsAtTwoToThe28) {
    EXPECT_EQ(kMaxPixels, 268435456);
    EXPECT_EQ(PixelBytes(16384, 16384, 8), 268435456u);
    EXPECT_EQ(PixelBytes(16384, 16385, 8), 0u);
    EXPECT_EQ(PixelBytes(1LL << 40, 1LL << 40, 24), 0u) << "no overflow";
}

TEST(ConvertDepthTest, EveryRowOfTheTable) {
    const std::vector<PaletteEntry> palette = {{10, 20, 30, 0}, {200, 100, 50, 0}};
    const RasterImage indexed = MakeImage(3, 1, 8, {1, 0, 7}, palette);  // 7: beyond the palette
    const RasterImage grey = MakeImage(2, 1, 8, {0, 200});
    const RasterImage rgb = MakeImage(2, 1, 24, {255, 255, 255, 10, 200, 30});
    const RasterImage argb = MakeImage(2, 1, 32, {0, 255, 0, 0, 128, 1, 2, 3});
    const auto grey1 = [](int r, int g, int b) {
        return static_cast<std::uint8_t>((306 * r + 601 * g + 117 * b) >> 10);
    };
    struct Case {
        const char* name;
        const RasterImage& source;
        int bits;
        Bytes expected;
    } cases[] = {
        {"palette to 24", indexed, 24, {200, 100, 50, 10, 20, 30, 0, 0, 0}},
        {"grey to 24", grey, 24, {0, 0, 0, 200, 200, 200}},
        {"24 to 24", rgb, 24, {255, 255, 255, 10, 200, 30}},
        {"32 to 24 drops alpha unblended", argb, 24, {255, 0, 0, 1, 2, 3}},
        {"palette to grey", indexed, 8, {grey1(200, 100, 50), grey1(10, 20, 30), 0}},
        {"grey to grey", grey, 8, {0, 200}},
        {"24 to grey", rgb, 8, {255, grey1(10, 200, 30)}},
        {"32 to grey", argb, 8, {grey1(255, 0, 0), grey1(1, 2, 3)}},
    };
    for (const Case& c : cases) {
        RasterImage target;
        ASSERT_TRUE(ConvertDepth(c.source, target, c.bits)) << c.name;
        EXPECT_EQ(target.bitsPerPixel(), c.bits) << c.name;
        EXPECT_EQ(target.paletteCount(), 0) << c.name;
        EXPECT_EQ(Pixels(target), c.expected) << c.name;
    }
    RasterImage target;
    EXPECT_FALSE(ConvertDepth(rgb, target, 32));
    EXPECT_FALSE(ConvertDepth(RasterImage{}, target, 24));
}

TEST(BackingStoreTest, ZeroFilledAndNoFileLeft) {
    test::TempDir dir;
    {
        BackingStore a, b;
        ASSERT_TRUE(a.Allocate(4096));
        ASSERT_TRUE(b.Allocate(10));
        EXPECT_NE(a.data(), b.data());
        EXPECT_EQ(a.data()[4095], 0);
        a.data()[0] = 7;
        EXPECT_EQ(b.data()[0], 0) << "blocks never share a backing file";
        EXPECT_EQ(dir.BackingFiles(), 0) << "files are unlinked once mapped";
    }
    BackingStore empty;
    EXPECT_FALSE(empty.Allocate(0));
}

TEST(BackingStoreTest, SkipsLeftoverNamesAndNeedsAFolder) {
    test::TempDir dir;
    const std::string leftover = dir.backingFolder() + "/QORVEMAP0.tmp";
    test::WriteBytes(leftover, {1, 2, 3});
    BackingStore store;
    ASSERT_TRUE(store.Allocate(100));
    EXPECT_EQ(test::ReadBytes(leftover), (Bytes{1, 2, 3})) << "a leftover file is never reused";
    ::setenv("TMPDIR", (dir / "missing").c_str(), 1);
    EXPECT_FALSE(store.Allocate(100));
    EXPECT_EQ(store.data(), nullptr);
}

// The number in the name of the backing file that holds `data`, from the process's mappings
// (the file is unlinked, its mapping still names it); -1 when none does.
long BackingNumber(const std::string& folder, const void* data) {
    std::ifstream maps("/proc/self/maps");
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) != 2) continue;
        const std::size_t at = line.find(folder + "/QORVEMAP");
        if (address < from || address >= to || at == std::string::npos) continue;
        return std::stol(line.substr(at + folder.size() + 9));
    }
    return -1;
}

// A search for a free name goes on after the number this process took last, so names other
// programs left behind are passed over once, not before every picture; numbers freed before it
// come round again only after the end of the range.
TEST(BackingStoreTest, TheSearchGoesOnWhereItLeftOff) {
    test::TempDir dir;
    const std::string folder = dir.backingFolder();
    BackingStore first;
    ASSERT_TRUE(first.Allocate(100));
    const long taken = BackingNumber(folder, first.data());
    ASSERT_GE(taken, 0);
    for (long n = taken + 1; n <= taken + 50; ++n) {
        test::WriteBytes(folder + "/QORVEMAP" + std::to_string(n) + ".tmp", {1});
    }
    first.Release();
    BackingStore second, third;
    ASSERT_TRUE(second.Allocate(100));
    ASSERT_TRUE(third.Allocate(100));
    EXPECT_EQ(BackingNumber(folder, second.data()), taken + 51) << "leftovers passed over";
    EXPECT_EQ(BackingNumber(folder, third.data()), taken + 52) << "and not searched again";
}

// Inside a reuse scope a released picture-sized block serves the next allocation that fits, cleared
// to zero; one that does not fit drops what is kept; small blocks and blocks released outside a
// scope are never kept; the scope's end unmaps everything.
TEST(BackingStoreTest, ReuseScopeHandsBackClearedBlocks) {
    test::TempDir dir;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    const auto allZero = [](const BackingStore& store) {
        for (std::size_t i = 0; i < store.size(); ++i) {
            if (store.data()[i] != 0) return false;
        }
        return true;
    };
    {
        BackingStore outside;
        ASSERT_TRUE(outside.Allocate(2 * kMiB));
        const ScopedBackingReuse reuse;
        BackingStore store;
        ASSERT_TRUE(store.Allocate(4 * kMiB));
        std::uint8_t* const first = store.data();
        std::fill_n(first, store.size(), 0xAB);
        store.Release();
        EXPECT_EQ(ScopedBackingReuse::KeptBlocks(), 1);
        ASSERT_TRUE(store.Allocate(3 * kMiB));
        EXPECT_EQ(store.data(), first) << "the kept block serves a smaller picture";
        EXPECT_EQ(store.size(), 3 * kMiB);
        EXPECT_TRUE(allZero(store)) << "a reused block reads as zero";
        EXPECT_EQ(ScopedBackingReuse::KeptBlocks(), 0);

        BackingStore small;
        ASSERT_TRUE(small.Allocate(4096));
        small.Release();
        EXPECT_EQ(ScopedBackingReuse::KeptBlocks(), 0) << "small blocks are not kept";

        std::fill_n(store.data(), store.size(), 0xCD);
        ASSERT_TRUE(store.Allocate(5 * kMiB));  // releases its own block first, which cannot serve
        EXPECT_EQ(ScopedBackingReuse::KeptBlocks(), 0) << "blocks too small are unmapped";
        EXPECT_TRUE(allZero(store));
        EXPECT_EQ(dir.BackingFiles(), 0);
        store.Release();
        outside.Release();
        EXPECT_EQ(ScopedBackingReuse::KeptBlocks(), 2) << "both released inside the scope";
    }
    EXPECT_EQ(ScopedBackingReuse::KeptBlocks(), 0);
    BackingStore after;
    ASSERT_TRUE(after.Allocate(2 * kMiB));
    after.Release();
    EXPECT_EQ(ScopedBackingReuse::KeptBlocks(), 0) << "nothing is kept outside a scope";
}

// A block the temporary folder's file system cannot hold is refused at once, and one it can hold
// leaves nothing behind.
TEST(BackingStoreTest, FullTemporaryFolderRefusesTheBlock) {
    test::TempDir dir;
    const std::string small = dir / "small";
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount permission)";
    }
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{small};
    ::setenv("TMPDIR", small.c_str(), 1);
    BackingStore store;
    EXPECT_FALSE(store.Allocate(std::size_t{1} << 20));
    EXPECT_EQ(store.data(), nullptr);
    ASSERT_TRUE(store.Allocate(64 << 10));
    store.data()[(64 << 10) - 1] = 1;
    store.Release();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(small), {}), 0);
}

// A file system mounted at folder for the test's life, or nothing where mounting is not allowed.
struct TestMount {
    std::string path;
    bool mounted = false;
    TestMount(const std::string& folder, const char* type, const char* options) : path(folder) {
        std::filesystem::create_directory(path);
        mounted = ::mount(type, path.c_str(), type, 0, options) == 0;
    }
    ~TestMount() {
        if (mounted) ::umount(path.c_str());
    }
};

// Blocks taken at once by several threads never claim more room than the temporary folder has:
// each block that is granted has all its room reserved, so writing every page of it cannot fault,
// and the ones that do not fit are refused. On a file system that cannot reserve room (ramfs) a
// block is still granted, as memory that cannot fault either.
TEST(BackingStoreTest, BlocksTakenAtOnceHaveTheirRoomReserved) {
    test::TempDir dir;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // Blocks above the size whose pages are made at once, so that only reservation can keep them.
    constexpr std::size_t kBlock = 70 * kMiB;
    struct Case {
        const char* type;
        const char* options;
        std::size_t granted;  // blocks of three
    } cases[] = {{"tmpfs", "size=160m", 2}, {"ramfs", "", 3}};
    for (const Case& c : cases) {
        const TestMount folder(dir / c.type, c.type, c.options);
        if (!folder.mounted) {
            GTEST_SKIP() << "cannot mount " << c.type << " here (needs root and mount permission)";
        }
        ::setenv("TMPDIR", folder.path.c_str(), 1);
        std::vector<BackingStore> stores(3);
        {
            std::vector<std::jthread> threads;
            for (BackingStore& store : stores) {
                threads.emplace_back([&store] { store.Allocate(kBlock); });
            }
        }
        std::size_t granted = 0;
        for (const BackingStore& store : stores) granted += store.data() != nullptr ? 1 : 0;
        // Writing to a block whose room is not there would end the test with SIGBUS.
        ASSERT_EQ(granted, c.granted) << c.type;
        for (BackingStore& store : stores) {
            for (std::size_t i = 0; store.data() != nullptr && i < store.size(); i += 4096) {
                store.data()[i] = 1;
            }
        }
        stores.clear();
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 0) << c.type;
    }
}

// The room a temporary folder has for blocks follows what its blocks take, and a block it cannot
// hold is recorded as that shortage on the thread that asked; a file system without a size of its
// own (ramfs, whose blocks are memory) sets no limit.
TEST(BackingStoreTest, TheTemporaryFolderTellsItsRoomAndAFullOneIsAShortage) {
    test::TempDir dir;
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    struct Case {
        const char* type;
        const char* options;
        bool limited;
    } cases[] = {{"tmpfs", "size=8m", true}, {"ramfs", "", false}};
    for (const Case& c : cases) {
        const TestMount folder(dir / c.type, c.type, c.options);
        if (!folder.mounted) {
            GTEST_SKIP() << "cannot mount " << c.type << " here (needs root and mount permission)";
        }
        ::setenv("TMPDIR", folder.path.c_str(), 1);
        const std::uint64_t empty = TemporaryFolderRoom();
        BackingStore taken;
        ClearShortage();
        ASSERT_TRUE(taken.Allocate(3 * kMiB)) << c.type;
        EXPECT_EQ(LastShortage(), Shortage::None) << c.type;
        if (!c.limited) {
            EXPECT_EQ(empty, std::numeric_limits<std::uint64_t>::max());
            EXPECT_EQ(TemporaryFolderRoom(), empty);
            continue;
        }
        EXPECT_EQ(empty, 8 * kMiB);
        EXPECT_EQ(TemporaryFolderRoom(), 5 * kMiB);
        BackingStore refused;
        EXPECT_FALSE(refused.Allocate(6 * kMiB));
        EXPECT_EQ(LastShortage(), Shortage::TemporarySpace);
        EXPECT_STREQ(ShortageText(LastShortage()), "temporary folder full");
        ClearShortage();
        EXPECT_EQ(LastShortage(), Shortage::None);
        taken.Release();
        EXPECT_EQ(TemporaryFolderRoom(), 8 * kMiB);
    }
    ::setenv("TMPDIR", (dir / "missing").c_str(), 1);
    EXPECT_EQ(TemporaryFolderRoom(), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace varnel
