// The converter's outputs meeting a failing disk step by step, through the OutputFiles seam: each
// writer, each step that can fail, into an existing target and onto its own source.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "fixtures.h"
#include "support/faulty_output_files.h"

namespace varnel {
namespace {

using Step = FaultyOutputFiles::Step;

struct Operation {
    const char* name;
    std::function<ConvertResult(const std::string&, const std::string&)> run;
};

std::vector<Operation> Operations() {
    return {
        {"jpeg", [](const std::string& s,
                    const std::string& t) { return ConvertToJpeg(s, t, false, 80, true, 0); }},
        {"png", [](const std::string& s, const std::string& t) { return ConvertToPng(s, t, 24); }},
        {"bmp", [](const std::string& s, const std::string& t) { return ConvertToBmp(s, t); }},
        {"tiff",
         [](const std::string& s, const std::string& t) { return ConvertToTiff(s, t, false); }},
    };
}

test::Bytes SourcePng() {
    test::PngFixture png;
    png.width = 120;
    png.height = 80;
    png.samples = test::PatternRgb(png.width, png.height);
    return test::EncodePng(png);
}

// Whatever step fails, the conversion says so, the old target (or the source converted onto its
// own path) keeps its bytes, no temporary file stays and every descriptor is closed.
TEST(OutputFilesTest, AFailingStepLeavesTheTargetAsItWas) {
    struct Fault {
        const char* what;
        Step step;
        int error;
    } faults[] = {
        {"cannot create", Step::CreateNew, EACCES},
        {"write error mid-file", Step::WriteAt, EIO},
        {"disk full mid-file", Step::WriteAt, ENOSPC},
        {"flush before replacing", Step::Sync, EIO},
        {"close reports a late write error", Step::Close, EIO},
        {"rename refused", Step::Rename, EACCES},
    };
    test::TempDir dir;
    const test::Bytes source = SourcePng();
    const test::Bytes old = {'o', 'l', 'd'};
    for (const Operation& op : Operations()) {
        for (const Fault& f : faults) {
            for (const bool inPlace : {false, true}) {
                SCOPED_TRACE(std::string(op.name) + ", " + f.what + (inPlace ? ", in place" : ""));
                test::WriteBytes(dir / "src.png", source);
                const std::string target = inPlace ? dir / "src.png" : dir / "target";
                if (inPlace) {
                    std::remove((dir / "target").c_str());
                } else {
                    test::WriteBytes(target, old);
                }
                FaultyOutputFiles files;
                files.fault = [&](const FaultyOutputFiles::Call& call) {
                    return call.step == f.step ? f.error : 0;
                };
                {
                    ScopedOutputFiles installed(files);
                    EXPECT_EQ(op.run(dir / "src.png", target), ConvertWriteFailed);
                }
                EXPECT_EQ(test::ReadBytes(target), inPlace ? source : old);
                const std::vector<std::string> left =
                    inPlace ? std::vector<std::string>{"src.png"}
                            : std::vector<std::string>{"src.png", "target"};
                EXPECT_EQ(dir.Entries(), left) << "no temporary file left";
                EXPECT_EQ(files.OpenCount(), 0u) << "descriptors left open";
            }
        }
    }
    EXPECT_EQ(dir.BackingFiles(), 0);
}

// Another program takes the temporary file's name just before it is created: the converter takes
// another name, leaves the other program's file alone and still writes the target.
TEST(OutputFilesTest, ATemporaryNameTakenAtTheLastMomentIsPassedOver) {
    test::TempDir dir;
    test::WriteBytes(dir / "src.png", SourcePng());
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        FaultyOutputFiles files;
        std::string taken;
        files.before = [&](const FaultyOutputFiles::Call& call) {
            if (call.step != Step::CreateNew || !taken.empty()) return;
            taken = call.path;
            test::WriteBytes(taken, {'s', 'q', 'u', 'a', 't'});
        };
        {
            ScopedOutputFiles installed(files);
            EXPECT_EQ(op.run(dir / "src.png", dir / "target"), ConvertOk);
        }
        ASSERT_FALSE(taken.empty());
        EXPECT_EQ(test::ReadBytes(taken), (test::Bytes{'s', 'q', 'u', 'a', 't'}));
        EXPECT_GT(test::ReadBytes(dir / "target").size(), 50u);
        std::remove(taken.c_str());
        std::remove((dir / "target").c_str());
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"src.png"});
    }
}

}  // namespace
}  // namespace varnel
