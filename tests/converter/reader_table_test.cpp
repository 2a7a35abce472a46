// The one table of readers under each caller's policy: the windows read their six formats in
// their order, varnel-convert the same six and then GIF, WebP and HEIF; every entry's signature
// leads to its own header step.
#include "codecs/reader_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel {
namespace {

std::vector<std::string> Names(const ReadPolicy& policy) {
    std::vector<std::string> names;
    for (int i = 0; i < ReaderCount(policy); ++i) names.push_back(ReaderAt(policy, i).name);
    return names;
}

TEST(ReaderTableTest, EachPolicyNamesItsReadersInOrder) {
    EXPECT_EQ(Names(kWindowsReadPolicy),
              (std::vector<std::string>{"jpeg", "bmp", "tiff", "png", "pcx", "photocd"}));
    EXPECT_EQ(Names(kWideReadPolicy), (std::vector<std::string>{"jpeg", "bmp", "tiff", "png", "pcx",
                                                                "photocd", "gif", "webp", "heif"}));
}

TEST(ReaderTableTest, EachSignatureLeadsToItsOwnHeaderStep) {
    const struct {
        const char* name;
        std::string head;
    } cases[] = {
        {"jpeg", std::string("\xFF\xD8\xFF\xE0", 4)},
        {"bmp", "BM"},
        {"bmp", "BA"},
        {"tiff", std::string("II*\0", 4)},
        {"tiff", std::string("MM\0+", 4)},
        {"png", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"pcx", std::string("\x0A\x05\x01\x08", 4)},
        {"gif", "GIF87a"},
        {"webp", std::string("RIFF\x10\0\0\0WEBP", 12)},
        {"heif", std::string("\0\0\0\x18"
                             "ftypheic\0\0\0\0mif1heic",
                             24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* head = reinterpret_cast<const unsigned char*>(c.head.data());
        HeaderStep expected = nullptr;
        for (const ReaderEntry& entry : AllReaders()) {
            if (std::string(entry.name) == c.name) expected = entry.header;
        }
        EXPECT_EQ(HeaderStepFor(head, c.head.size()), expected);
    }
    const unsigned char text[] = "hello";
    EXPECT_EQ(HeaderStepFor(text, 5), nullptr) << "Photo CD shows no signature in its first bytes";
}

}  // namespace
}  // namespace varnel
