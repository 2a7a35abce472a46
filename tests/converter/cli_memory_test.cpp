// varnel-convert and the memory a run may have: a job estimated above all of it fails with "out of
// memory" before it takes any, while jobs that fit convert as before.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "fixtures.h"

namespace varnel {
namespace {

// Runs a shell command line; its exit status, and what it printed on standard output.
int RunShell(const std::string& command, std::string& output) {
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

// Under an address-space limit of 200 MB, a lossless WebP of 9 megapixels (estimated at 288 MB:
// the picture and the encoder's buffers) is refused at once, where the encoder used to run out
// part-way ("target not written"); a PNG of the same picture (72 MB) converts.
TEST(CliMemoryTest, AJobAboveAllTheMemoryOfTheRunFailsBeforeItStarts) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
    test::TempDir dir;
    test::PngFixture png;
    png.width = 3000;
    png.height = 3000;
    png.samples = test::Bytes(std::size_t{3000} * 3000 * 3, 90);
    test::WriteBytes(dir / "big.png", test::EncodePng(png));
    const struct {
        const char* args;
        int status;
        const char* line;
        bool written;
    } cases[] = {
        {"webp big.png out.webp --lossless", 1, "big.png -> out.webp: out of memory\n", false},
        {"png big.png out.png", 0, "big.png -> out.png: converted\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string output;
        const std::string command = "cd '" + dir.path() + "' && ulimit -v 200000 && '" +
                                    VARNEL_CONVERT "' " + c.args + " 2>/dev/null";
        EXPECT_EQ(RunShell(command, output), c.status);
        EXPECT_EQ(output, c.line);
        const std::string target = dir / (c.written ? "out.png" : "out.webp");
        EXPECT_EQ(std::filesystem::exists(target), c.written);
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

}  // namespace
}  // namespace varnel
