// The steps both conversion windows share, output naming, and the size rule.
#include <gtest/gtest.h>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "conversion/format_step.h"
#include "conversion/output_name.h"
#include "conversion/replaced_outputs.h"
#include "conversion/run_report.h"
#include "conversion/shared_steps.h"
#include "conversion/size_rule.h"
#include "conversion/size_step.h"
#include "core/qt_text.h"
#include "support/scripted_dialogs.h"

namespace conversion {
namespace {

using platform::MessageAnswer;

// Only the last dot splits the name, so a.b.gif keeps a.b. With no dot the whole name is the base,
// and a name that starts with its only dot has an empty base.
TEST(BaseNameTest, TextBeforeTheLastDot) {
    EXPECT_EQ(core::BaseName(QStringLiteral("a.b.gif")), QStringLiteral("a.b"));
    EXPECT_EQ(core::BaseName(QStringLiteral("scan")), QStringLiteral("scan"));
    EXPECT_EQ(core::BaseName(QStringLiteral(".png")), QString());
}

// The old extension is cut at the last dot and the format's own is added, whatever the case or
// spelling of the old one. Two sources can therefore meet on one output: a.jpg and a.jpeg both
// give a.jpg. An empty base is kept, so .png becomes .jpg.
TEST(FormatOutputNameTest, BaseNameWithTheFormatsLowerCaseExtension) {
    struct Case {
        const char* name;
        OutputFormat format;
        const char* output;
    };
    const Case cases[] = {
        {"a.jpg", OutputFormat::Jpg, "a.jpg"},     {"a.jpeg", OutputFormat::Jpg, "a.jpg"},
        {"a.png", OutputFormat::Tif, "a.tif"},     {"a.gif", OutputFormat::Png, "a.png"},
        {"a.BMP", OutputFormat::Bmp, "a.bmp"},     {"Photo.PNG", OutputFormat::Jpg, "Photo.jpg"},
        {"scan", OutputFormat::Bmp, "scan.bmp"},   {".png", OutputFormat::Jpg, ".jpg"},
        {"a.b.gif", OutputFormat::Tif, "a.b.tif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatOutputName(QString::fromUtf8(c.name), c.format),
                  QString::fromUtf8(c.output))
            << c.name;
    }
}

// The source's own spelling wins only when both conditions hold: the output goes into the source's
// folder, and the two names differ in nothing but ASCII letter case. In every other row the given
// name comes back unchanged.
TEST(PlacedOutputNameTest, IntoTheSourcesFolderATwinByLetterCaseTakesTheSourcesName) {
    struct Case {
        const char* source;
        const char* given;
        bool intoSourceFolder;
        const char* placed;
    };
    const Case cases[] = {
        {"X.JPG", "X.jpg", true, "X.JPG"},           // re-encodes X.JPG, leaves X.jpg alone
        {"X.jpg", "X.jpg", true, "X.jpg"},           //
        {"x.Jpg", "X.jpg", true, "x.Jpg"},           // the base name's case counts the same
        {"a.PNG", "a.png", true, "a.PNG"},           // PNG to PNG re-encodes a.PNG
        {"X.JPG", "X.jpg", false, "X.jpg"},          // into another folder: the given name
        {"X.JPEG", "X.jpg", true, "X.jpg"},          // not the same name: beside the source
        {"a.png", "a.tif", true, "a.tif"},           //
        {"SCAN", "SCAN.jpg", true, "SCAN.jpg"},      //
        {"图片.JPG", "图片.jpg", true, "图片.JPG"},  // names beyond ASCII
        {"É.jpg", "é.jpg", true, "é.jpg"},           // only ASCII letters fold
        {"Photo.PNG", "Photo.PNG", true, "Photo.PNG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlacedOutputName(QString::fromUtf8(c.source), QString::fromUtf8(c.given),
                                   c.intoSourceFolder),
                  QString::fromUtf8(c.placed))
            << c.source << " -> " << c.given;
    }
}

TEST(SameIgnoringLetterCaseTest, OnlyAsciiLettersFold) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // The pairs @ and `, and [ and {, lie just outside A-Z and a-z and are 32 apart, as A and a
    // are. A fold that shifted codes without checking the letter range would wrongly match them.
    const Case cases[] = {
        {"X.JPG", "x.jpg", true},   {"abc", "ABC", true},       {"", "", true},
        {"a.jpg", "a.jpeg", false}, {"a.jpg", "a.jpg ", false}, {"@", "`", false},
        {"[", "{", false},          {"É", "é", false},          {"Ａ", "ａ", false},
        {"图", "图", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameIgnoringLetterCase(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same)
            << c.a << " / " << c.b;
        // The swapped call checks that the answer does not depend on which name comes first.
        EXPECT_EQ(SameIgnoringLetterCase(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), c.same)
            << c.b << " / " << c.a;
    }
}

// A file that failed wrote nothing, so it neither replaces a picture nor loses one. With a.jpg,
// a.bmp and a.png all bound for a.tif and a.bmp failed, the one loss is a.jpg, replaced by a.png.
TEST(ReplacedOutputsTest, WhatALaterFileWroteOverIsNamed) {
    struct Case {
        const char* what;
        QStringList names;    // sources in /in
        QStringList outputs;  // one per name, full paths
        QStringList failed;
        // The last part is empty when the loss is a source's picture in its own file, and names
        // the output when an earlier conversion's result is lost. In the final row x.png writes
        // over a.jpg, a.jpg is then converted onto itself and so carries x.png's picture, and
        // y.png replaces that, which gives x.png>y.png>a.jpg.
        QStringList replaced;  // "name>by>output"
    } cases[] = {
        {"all distinct", {"a.jpg", "b.jpg"}, {"/o/a.tif", "/o/b.tif"}, {}, {}},
        {"two share", {"a.jpg", "a.png"}, {"/o/a.tif", "/o/a.tif"}, {}, {"a.jpg>a.png>a.tif"}},
        {"three share, each by the next",
         {"a.jpg", "x.png", "a.bmp", "a.png"},
         {"/o/a.tif", "/o/x.tif", "/o/a.tif", "/o/a.tif"},
         {},
         {"a.jpg>a.bmp>a.tif", "a.bmp>a.png>a.tif"}},
        {"the last failed", {"a.jpg", "a.png"}, {"/o/a.tif", "/o/a.tif"}, {"a.png"}, {}},
        {"the middle failed",
         {"a.jpg", "a.bmp", "a.png"},
         {"/o/a.tif", "/o/a.tif", "/o/a.tif"},
         {"a.bmp"},
         {"a.jpg>a.png>a.tif"}},
        {"the first failed", {"a.jpg", "a.png"}, {"/o/a.tif", "/o/a.tif"}, {"a.jpg"}, {}},
        {"letter case differs", {"A.jpg", "a.jpg"}, {"/o/A.tif", "/o/a.tif"}, {}, {}},
        {"pairs interleaved",
         {"a.jpg", "b.jpg", "a.png", "b.png"},
         {"/o/a.tif", "/o/b.tif", "/o/a.tif", "/o/b.tif"},
         {},
         {"a.jpg>a.png>a.tif", "b.jpg>b.png>b.tif"}},
        // In the source folder.
        {"onto a target not converted yet",
         {"a.png", "a.jpg"},
         {"/in/a.jpg", "/in/a.jpg"},
         {},
         {"a.jpg>a.png>"}},
        {"onto a target converted onto itself",
         {"a.jpg", "a.png"},
         {"/in/a.jpg", "/in/a.jpg"},
         {},
         {"a.jpg>a.png>"}},
        {"onto a target converted elsewhere",
         {"b.jpg", "q.png"},
         {"/in/b.tif", "/in/b.jpg"},
         {},
         {}},
        {"onto a file that is no target", {"q.png"}, {"/in/b.jpg"}, {}, {}},
        {"onto itself alone", {"a.jpg"}, {"/in/a.jpg"}, {}, {}},
        {"a failed write spares the target",
         {"a.png", "a.jpg"},
         {"/in/a.jpg", "/in/a.jpg"},
         {"a.png"},
         {}},
        {"onto a target, then its picture on",
         {"x.png", "a.jpg", "y.png"},
         {"/in/a.jpg", "/in/a.jpg", "/in/a.jpg"},
         {},
         {"a.jpg>x.png>", "x.png>y.png>a.jpg"}},
    };
    for (const Case& c : cases) {
        QList<QPair<QString, QString>> paths;
        // Names and outputs are parallel lists read by one index, so a new row needs an output for
        // each name, in conversion order.
        for (qsizetype i = 0; i < c.names.size(); ++i) {
            paths.append({"/in/" + c.names[i], c.outputs[i]});
        }
        QList<FileFailure> failures;
        for (const QString& name : c.failed) failures.append({name, "无法读取图片"});
        QStringList replaced;
        // Each result is flattened into one string, so a single list comparison checks the
        // entries, their order and their number.
        for (const ReplacedFile& r : ReplacedOutputs(c.names, paths, failures)) {
            replaced << r.name + ">" + r.by + ">" + r.output;
        }
        EXPECT_EQ(replaced, c.replaced) << c.what;
    }
}

// The extension is matched without regard to case. PNG and TIFF sources keep their name exactly,
// as Photo.PNG does, and are decoded by way of scratch. JPEG and BMP outputs get a fresh
// lower-case extension, so a.BMP becomes a.bmp. A gif or a name with no extension goes to JPEG.
TEST(SizeRouteTest, OutputNameAndFormatFollowTheSourceExtension) {
    struct Case {
        const char* name;
        SizeOutput output;
        const char* outputName;
        bool viaScratch;
    };
    const Case cases[] = {
        {"a.jpg", SizeOutput::Jpeg, "a.jpg", false},
        {"a.jpeg", SizeOutput::Jpeg, "a.jpg", false},
        {"a.png", SizeOutput::Png, "a.png", true},
        {"a.gif", SizeOutput::Jpeg, "a.jpg", false},
        {"a.BMP", SizeOutput::Bmp, "a.bmp", false},
        {"Photo.PNG", SizeOutput::Png, "Photo.PNG", true},
        {"b.TIFF", SizeOutput::Tiff, "b.TIFF", true},
        {"c.tif", SizeOutput::Tiff, "c.tif", true},
        {"scan", SizeOutput::Jpeg, "scan.jpg", false},
        {".png", SizeOutput::Png, ".png", true},
    };
    for (const Case& c : cases) {
        const SizeRoute route = RouteForName(QString::fromUtf8(c.name));
        EXPECT_EQ(route.output, c.output) << c.name;
        EXPECT_EQ(route.outputName, QString::fromUtf8(c.outputName)) << c.name;
        EXPECT_EQ(route.decodeViaScratch, c.viaScratch) << c.name;
    }
}

TEST(SizeRuleTest, TargetSizesTruncateAndDeriveQuotientFirst) {
    const QString locked = kLockedText;
    // 50 % of 333 x 201.
    TargetSize size = ComputeTargetSize(ReadSizeSettings(true, "50", "50", "", ""), 333, 201);
    // Half of 333 is 166.5 and half of 201 is 100.5. Both lose the fraction, where rounding would
    // give 167 for the width.
    EXPECT_EQ(size.width, 166);
    EXPECT_EQ(size.height, 100);
    // Width 800 with the height locked, on 1024 x 768.
    size = ComputeTargetSize(ReadSizeSettings(false, "100", "100", "800", locked), 1024, 768);
    EXPECT_EQ(size.width, 800);
    // The locked side follows the given one: 800 / 1024 is 0.78125, and 768 times that is exactly
    // 600.
    EXPECT_EQ(size.height, 600);
    // (61 / 7) x 7 is just below 61.
    size = ComputeTargetSize(ReadSizeSettings(false, "100", "100", "61", locked), 7, 7);
    EXPECT_EQ(size.width, 61);
    // This pins the order of the arithmetic. Dividing first leaves a value just under 61, which
    // truncates to 60; multiplying first, 61 x 7 / 7, would give 61.
    EXPECT_EQ(size.height, 60);
    // The width locked, height 300, on 400 x 200.
    size = ComputeTargetSize(ReadSizeSettings(false, "100", "100", locked, "300"), 400, 200);
    // The same rule the other way round: 300 / 200 is 1.5, and 400 times that is 600.
    EXPECT_EQ(size.width, 600);
    EXPECT_EQ(size.height, 300);
    // Both given; the percentages play no part in fixed mode.
    size = ComputeTargetSize(ReadSizeSettings(false, "5", "5", "20", "30"), 400, 200);
    EXPECT_EQ(size.width, 20);
    EXPECT_EQ(size.height, 30);
    // A picture with no size derives 0.
    size = ComputeTargetSize(ReadSizeSettings(false, "100", "100", "20", locked), 0, 0);
    // The ratio here would divide by zero, so a plain 0 is required as the derived side.
    EXPECT_EQ(size.height, 0);
}

class ReadOutputFolderTest : public ::testing::Test {
  protected:
    platform::ScriptedDialogs dialogs;
    // Declared after dialogs because it is built from it. Members are destroyed in reverse order,
    // so the scripted dialogs outlive this object.
    platform::ScopedDialogs installed{dialogs};
    const QString question = QStringLiteral("覆盖？");

    std::optional<QString> Read(const QString& text, const QString& current) {
        const std::optional<OutputFolder> folder =
            ReadOutputFolder(nullptr, text, current, question);
        // No value means the user was stopped, by the empty-box message or by an answer other than
        // Yes. Otherwise only the path is passed on; the isBrowsed mark is tested separately.
        if (!folder) return std::nullopt;
        return folder->path;
    }
};

TEST_F(ReadOutputFolderTest, EmptyBoxStopsWithAMessage) {
    EXPECT_FALSE(Read(QString(), QStringLiteral("/pics")));
    // A fatal check, since indexing an empty list below would be undefined.
    ASSERT_EQ(dialogs.shownMessages.size(), 1u);
    EXPECT_EQ(dialogs.shownMessages[0].text, QStringLiteral("文件夹目录不能为空！"));
    EXPECT_EQ(dialogs.shownMessages[0].caption, QStringLiteral("信息："));
}

TEST_F(ReadOutputFolderTest, OtherFolderGetsASlashAndNoQuestion) {
    EXPECT_EQ(Read(QStringLiteral("/out"), QStringLiteral("/pics")), QStringLiteral("/out/"));
    EXPECT_EQ(Read(QStringLiteral("/out/"), QStringLiteral("/pics")), QStringLiteral("/out/"));
    // Another letter case is another folder.
    EXPECT_EQ(Read(QStringLiteral("/Pics"), QStringLiteral("/pics")), QStringLiteral("/Pics/"));
    // Covers all three reads above: none of them may have shown a message.
    EXPECT_TRUE(dialogs.shownMessages.empty());
}

TEST_F(ReadOutputFolderTest, BrowsedFolderAsksAndNoStops) {
    // One answer is used for each question, in order. Closing the box counts as No, so only the
    // first read yields a folder.
    dialogs.messageAnswers = {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Closed};
    EXPECT_EQ(Read(QStringLiteral("/pics"), QStringLiteral("/pics")), QStringLiteral("/pics/"));
    // The trailing slash does not hide the match: /pics/ still raises the question for /pics.
    EXPECT_FALSE(Read(QStringLiteral("/pics/"), QStringLiteral("/pics")));
    EXPECT_FALSE(Read(QStringLiteral("/pics"), QStringLiteral("/pics")));
    ASSERT_EQ(dialogs.shownMessages.size(), 3u);
    const platform::MessageRequest& asked = dialogs.shownMessages[0];
    EXPECT_EQ(asked.text, question);
    EXPECT_EQ(asked.caption, QStringLiteral("提示信息"));
    EXPECT_EQ(asked.buttons, platform::MessageButtons::YesNo);
    EXPECT_EQ(asked.icon, platform::MessageIcon::None);
}

// The browsed folder is marked whichever path names it; any other folder is not.
TEST_F(ReadOutputFolderTest, TheBrowsedFolderIsMarkedByItsTextOrOnDisk) {
    TestFolder disk;
    const QString browsed = disk.mkdir("pics");
    disk.mkdir("Pics2");
    // The link has a different text from the browsed path but leads to the same folder, so only a
    // look at the disk can match it.
    ASSERT_TRUE(QFile::link(browsed, disk.file("alias")));
    struct Case {
        QString text;
        bool isBrowsed;
    };
    const Case cases[] = {
        {browsed, true},
        {browsed + "/", true},
        {disk.file("alias"), true},
        {disk.file("Pics2"), false},
        {disk.file("PICS"), false},  // another letter case is another folder
    };
    for (const Case& c : cases) {
        // Assigned afresh on each pass, so an answer left over from a row that asks nothing cannot
        // pile up for the next one.
        dialogs.messageAnswers = {MessageAnswer::Yes};
        const std::optional<OutputFolder> folder =
            ReadOutputFolder(nullptr, c.text, browsed, question);
        // Fatal, because the result is dereferenced next. It also requires a folder for PICS, a
        // name the test never creates.
        ASSERT_TRUE(folder) << c.text.toStdString();
        EXPECT_EQ(folder->isBrowsed, c.isBrowsed) << c.text.toStdString();
    }
}

// The root already ends in a slash, so adding one without looking would give //.
TEST_F(ReadOutputFolderTest, RootGetsNoSecondSlash) {
    EXPECT_EQ(Read(QStringLiteral("/"), QStringLiteral("/pics")), QStringLiteral("/"));
    dialogs.messageAnswers = {MessageAnswer::Yes};
    EXPECT_EQ(Read(QStringLiteral("/"), QStringLiteral("/")), QStringLiteral("/"));
    // One message for the two reads: the first had /pics as the browsed folder and asked nothing,
    // and only the second matched.
    EXPECT_EQ(dialogs.shownMessages.size(), 1u);
}

}  // namespace
}  // namespace conversion
