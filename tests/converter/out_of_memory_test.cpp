// Conversions that run out of memory, in a child process whose address space is capped just above
// what it holds already: varnel-convert says "out of memory", wherever the memory ran out; the
// windows' operations keep their result codes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "converter/convert_picture.h"
#include "converter/converter.h"
#include "fixtures.h"

namespace varnel {
namespace {

// Address space the process holds now, in bytes.
unsigned long long AddressSpace() {
    unsigned long long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
    std::fclose(statm);
    return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

// Runs work with the address space capped at what is held now plus room bytes; exits with
// work's result as 100 + result.
void RunCapped(unsigned long long room, const std::function<int()>& work) {
    const unsigned long long cap = AddressSpace() + room;
    const rlimit limit{cap, cap};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(1);
    std::_Exit(100 + work());
}

TEST(OutOfMemoryTest, ConversionsThatRunOutOfMemorySaySo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit a capped address space";
#endif
    test::TempDir dir;
    const int side = 3000;  // 27 MB of pixels
    // Made in a child, so that the memory it takes does not stay in this process's heap for the
    // capped children to use.
    const pid_t maker = ::fork();
    if (maker == 0) {
        test::PngFixture png;
        png.width = side;
        png.height = side;
        png.samples = test::PatternRgb(side, side);
        test::WriteBytes(dir / "big.png", test::EncodePng(png));
        std::_Exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(maker, &status, 0), maker);
    ASSERT_TRUE(test::Exists(dir / "big.png"));
    const auto convert = [&](OutputFormat format) {
        ConversionSettings settings;
        settings.format = format;
        return [&dir, settings] {
            return static_cast<int>(ConvertPicture(dir / "big.png", dir / "out", settings));
        };
    };
    const struct {
        const char* where;
        unsigned long long room;
        std::function<int()> work;
        int result;
    } cases[] = {
        {"no room for the decoded pixels", 8ULL << 20, convert(OutputFormat::Png),
         ConvertOutOfMemory},
        // The pixels fit; libjpeg's optimised coding needs the whole picture's coefficients.
        {"no room for the JPEG encoder", 40ULL << 20, convert(OutputFormat::Jpeg),
         ConvertOutOfMemory},
        {"no room for the WebP encoder", 40ULL << 20, convert(OutputFormat::WebP),
         ConvertOutOfMemory},
        // The windows' operation: a reader that cannot have its memory fails as unreadable.
        {"the windows' JPEG conversion", 8ULL << 20,
         [&dir] {
             return static_cast<int>(
                 ConvertToJpeg(dir / "big.png", dir / "out", false, 100, true, 0));
         },
         ConvertUnreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EXIT(RunCapped(c.room, c.work), testing::ExitedWithCode(100 + c.result), "");
    }
    // Uncapped, each converts.
    EXPECT_EXIT(RunCapped(1ULL << 40, convert(OutputFormat::Jpeg)),
                testing::ExitedWithCode(100 + ConvertOk), "");
    EXPECT_STREQ(ConvertResultText(ConvertOutOfMemory), "out of memory");
}

}  // namespace
}  // namespace varnel
