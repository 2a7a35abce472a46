// Conformance over the shared corpus of other projects' test pictures: every file's outcome under
// DecodeImageFile must match MANIFEST.tsv, and decoded pixels must match the checksums that an
// independent decoder gave (tests/data/converter/corpus-expected.tsv, made by
// scripts/corpus-expected.py). Skipped where the corpus is absent.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "converter/decode.h"
#include "support/shared_data.h"

namespace varnel {
namespace {

const std::string kCorpus = (test::SharedDir() / "corpus").string();

std::vector<std::vector<std::string>> ReadTsv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t')) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// CRC-32 of the picture as 24-bit RGB rows, with its size: "WxH:crc" in hex.
std::string Checksum(const RasterImage& image) {
    RasterImage rgb;
    if (!ConvertDepth(image, rgb, 24)) return "?";
    uLong crc = crc32(0, nullptr, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        crc = crc32(crc, rgb.Row(y), static_cast<uInt>(rgb.rowBytes()));
    }
    std::ostringstream out;
    out << rgb.width() << "x" << rgb.height() << ":" << std::hex << crc;
    return out.str();
}

// Where the colour formulas differ from the reference, each channel's mean must still come within
// a few levels of the reference's means ("R,G,B").
void ExpectLikeness(const RasterImage& image, const std::string& means, const std::string& path) {
    RasterImage rgb;
    ASSERT_TRUE(ConvertDepth(image, rgb, 24));
    double sum[3] = {};
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            for (int c = 0; c < 3; ++c) sum[c] += rgb.Row(y)[3 * x + c];
        }
    }
    std::stringstream reference(means);
    std::string value;
    for (int c = 0; c < 3 && std::getline(reference, value, ','); ++c) {
        EXPECT_NEAR(sum[c] / (double(rgb.width()) * rgb.height()), std::stod(value), 12.0)
            << path << " channel " << c;
    }
}

TEST(CorpusTest, OutcomesAndPixelsMatchTheManifest) {
    VARNEL_NEED_SHARED(kCorpus + "/MANIFEST.tsv");
    std::map<std::string, std::string> reference;
    for (const auto& row :
         ReadTsv(std::string(VARNEL_TEST_DATA) + "/converter/corpus-expected.tsv")) {
        if (row.size() >= 2) reference[row[0]] = row[1];
    }
    int files = 0, matched = 0, compared = 0;
    for (const auto& row : ReadTsv(kCorpus + "/MANIFEST.tsv")) {
        if (row.size() < 7 || row[0] == "path") continue;
        const std::string& path = row[0];
        const std::string& expected = row[6];
        ++files;
        RasterImage image;
        const ConvertResult result = DecodeImageFile(kCorpus + "/" + path, image);
        const bool ok = expected == "any" || (expected == "decode" && result == ConvertOk) ||
                        (expected == "reject" && result == ConvertUnreadable);
        EXPECT_TRUE(ok) << path << ": expected " << expected << ", got " << result;
        matched += ok;
        if (result != ConvertOk) continue;
        if (expected == "decode" && row[3] != "" && row[4] != "") {
            EXPECT_EQ(std::to_string(image.width()) + "x" + std::to_string(image.height()),
                      row[3] + "x" + row[4])
                << path;
        }
        const auto ref = reference.find(path);
        if (ref == reference.end() || ref->second == "-") continue;
        ++compared;
        if (ref->second.rfind("mean:", 0) == 0) {
            ExpectLikeness(image, ref->second.substr(5), path);
            continue;
        }
        EXPECT_EQ(Checksum(image), ref->second) << path << " differs from the reference decoder";
    }
    std::printf("corpus: %d files, %d outcomes as the manifest says, %d pixel checksums compared\n",
                files, matched, compared);
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace varnel
