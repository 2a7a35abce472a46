/*
 * Checks four parts of the browser against exact expectations: which pictures a folder lists and
 * in what order, which names an operation works on, the text shown when a batch ends, and where
 * the preview box goes. The listing and target tests make real files in a TestFolder and compare
 * whole name lists, so a wrong order fails as surely as a missing name. The text and placement
 * tests touch no files and pass their values straight in.
 */
#include "browser/folder_listing.h"

#include <gtest/gtest.h>

#include <QFile>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "browser/targets.h"

namespace {

QStringList Names(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names) out << QString::fromUtf8(n);
    return out;
}

// Extension groups come first: jpg, jpeg, gif, bmp, png, then the TIFF spellings. Inside a group
// letter case is ignored, so B.jpg stands between a.jpg and link.jpg. B.jpg and b.jpg, equal but
// for case, still have a fixed order, although they are written the other way round.
TEST(FolderListing, PatternOrderThenCaseInsensitiveNames) {
    TestFolder folder;
    for (const char* name :
         {"b.png", "a.PNG", "Z.jpg", "a.jpg", "c.JPEG", "x.gif", "y.bmp", "scan.tiff", "scan.TIF",
          "notes.txt", "noextension", "a.jpgx", ".hidden.png", "b.jpg", "B.jpg"}) {
        folder.write(QString::fromUtf8(name));
    }
    folder.mkdir("album.jpg");  // a folder named like a picture is not listed
    // A link counts as what it points at: link.jpg is listed because a.jpg exists, while
    // dangling.jpg names a file that is never written and must be absent below.
    QFile::link(folder.file("a.jpg"), folder.file("link.jpg"));
    QFile::link(folder.file("missing.jpg"), folder.file("dangling.jpg"));

    EXPECT_EQ(ListFolderImages(folder.path(), ListAll, {}),
              Names({"a.jpg", "B.jpg", "b.jpg", "link.jpg", "Z.jpg", "c.JPEG", "x.gif", "y.bmp",
                     ".hidden.png", "a.PNG", "b.png", "scan.TIF", "scan.tiff"}));
}

TEST(FolderListing, UnchosenModeExcludesExactNames) {
    TestFolder folder;
    for (const char* name : {"a.jpg", "b.jpg", "c.png"}) folder.write(name);
    const QString path = folder.path();
    struct Case {
        int mode;
        QStringList chosen;
        QStringList expected;
    };
    // ListUnchosen takes the chosen names out and leaves the rest in listing order; in the other
    // modes the chosen list has no effect.
    const Case cases[] = {
        {ListUnchosen, {}, Names({"a.jpg", "b.jpg", "c.png"})},
        {ListUnchosen, Names({"b.jpg"}), Names({"a.jpg", "c.png"})},
        // Names compare with regard to case: "A.JPG" is not "a.jpg".
        {ListUnchosen, Names({"A.JPG"}), Names({"a.jpg", "b.jpg", "c.png"})},
        {ListUnchosen, Names({"a.jpg", "b.jpg", "c.png"}), {}},
        {ListAll, Names({"a.jpg"}), Names({"a.jpg", "b.jpg", "c.png"})},
        {7, Names({"a.jpg"}), Names({"a.jpg", "b.jpg", "c.png"})},  // unknown mode lists all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ListFolderImages(path, c.mode, c.chosen), c.expected)
            << "mode " << c.mode << " chosen " << c.chosen.join(',').toStdString();
    }
}

TEST(FolderListing, EmptyMissingOrUnopenedFolderGivesNothing) {
    TestFolder folder;
    EXPECT_TRUE(ListFolderImages(folder.path(), ListAll, {}).isEmpty());
    EXPECT_TRUE(ListFolderImages(folder.path(), ListUnchosen, {}).isEmpty());
    // QDir reads an empty path as the working directory, so the empty path needs an answer of its
    // own: no names, whatever that directory holds.
    EXPECT_TRUE(ListFolderImages(QString(), ListAll, {}).isEmpty()) << "no folder opened yet";
    const QString vanished = folder.mkdir("gone");
    QFile(folder.write("gone/a.jpg")).remove();
    QDir(vanished).removeRecursively();
    EXPECT_TRUE(ListFolderImages(vanished, ListAll, {}).isEmpty());
}

TEST(Targets, ChosenInChoiceOrderOrUnchosenInListingOrder) {
    TestFolder folder;
    for (const char* name : {"a.jpg", "b.jpg", "c.png", "d.gif"}) folder.write(name);
    const QStringList chosen = Names({"c.png", "a.jpg"});

    const TargetList picked = CollectTargets(false, folder.path(), chosen);
    EXPECT_EQ(picked.names, chosen);
    EXPECT_EQ(picked.subjectLabel, QStringLiteral("已选文件"));

    // A file added after the folder was opened is an unchosen target too.
    folder.write("e.bmp");
    // e.bmp stands after d.gif because bmp follows gif in the pattern order, not because it was
    // written last.
    const TargetList others = CollectTargets(true, folder.path(), chosen);
    EXPECT_EQ(others.names, Names({"b.jpg", "d.gif", "e.bmp"}));
    EXPECT_EQ(others.subjectLabel, QStringLiteral("未选文件"));

    EXPECT_TRUE(CollectTargets(false, folder.path(), {}).names.isEmpty());
    EXPECT_TRUE(
        CollectTargets(true, folder.path(), Names({"a.jpg", "b.jpg", "c.png", "d.gif", "e.bmp"}))
            .names.isEmpty());
}

}  // namespace

#include "browser/completion_text.h"
#include "browser/preview_placement.h"

namespace {

TEST(CompletionText, NamesTheFirstFailuresBelowTheCompletion) {
    const QString done = QStringLiteral("图片格式转换完成！");
    EXPECT_EQ(CompletionText(done, {}), done);
    QList<NamedFailure> failures;
    for (int i = 0; i < 7; ++i) failures.append({QStringLiteral("f%1.png").arg(i), "无法读取图片"});
    const QStringList lines = CompletionText(done, failures).split(u'\n');
    // Completion, blank line, heading, the named files and the ellipsis: with kNamedFailures at 5
    // that is 9 lines, and f5 and f6 only count in the heading.
    ASSERT_EQ(lines.size(), 3 + kNamedFailures + 1);
    EXPECT_EQ(lines[0], done);
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("有 7 个文件未能完成："));
    EXPECT_EQ(lines[3], QStringLiteral("f0.png（无法读取图片）"));
    EXPECT_EQ(lines[7], QStringLiteral("f4.png（无法读取图片）"));
    EXPECT_EQ(lines.last(), QStringLiteral("……"));
}

TEST(CompletionText, NamesTheReplacedFilesBelowTheFailures) {
    const QString done = QStringLiteral("图片格式转换完成！");
    // The fields are the source that lost its result, the source that replaced it, and the target
    // name they share. With an empty target, as further down, the sentence leaves it out.
    const QList<ReplacedFile> one = {{"a.jpg", "a.png", "a.tif"}};
    EXPECT_EQ(CompletionText(done, {}, one),
              done + QStringLiteral("\n\n有 1 个文件被后面的同名文件覆盖：\n"
                                    "a.jpg 的 a.tif 被 a.png 覆盖"));
    EXPECT_EQ(CompletionText(done, {{"x.png", "无法读取图片"}}, one),
              done + QStringLiteral("\n\n有 1 个文件未能完成：\nx.png（无法读取图片）"
                                    "\n\n有 1 个文件被后面的同名文件覆盖：\n"
                                    "a.jpg 的 a.tif 被 a.png 覆盖"));
    EXPECT_EQ(CompletionText(done, {}, {{"a.jpg", "a.png", ""}}),
              done + QStringLiteral("\n\n有 1 个文件被后面的同名文件覆盖：\na.jpg 被 a.png 覆盖"));
    QList<ReplacedFile> many;
    for (int i = 0; i < 8; ++i) many.append({QStringLiteral("f%1.jpg").arg(i), "f.png", "f.tif"});
    const QStringList lines = CompletionText(done, {}, many).split(u'\n');
    ASSERT_EQ(lines.size(), 3 + kNamedFailures + 1);
    EXPECT_EQ(lines[2], QStringLiteral("有 8 个文件被后面的同名文件覆盖："));
    EXPECT_EQ(lines[3 + kNamedFailures - 1], QStringLiteral("f4.jpg 的 f.tif 被 f.png 覆盖"));
    EXPECT_EQ(lines.last(), QStringLiteral("……"));
}

TEST(PreviewPlacement, FollowsPointerAndStaysInsideFrame) {
    const QRect frame(100, 50, 1094, 712);
    const QSize box(300, 300);
    struct Case {
        QPoint pointer, expected;
    };
    // Results are relative to the frame's top left: (300, 200) less (100, 50) is (200, 150). Each
    // axis is held back by itself, and only once the box would pass the edge: 795 + 300 is 1095,
    // over 1094, so x becomes 784 while y stays 100.
    const Case cases[] = {
        {{300, 200}, {200, 150}},
        {{100 + 794, 50 + 412}, {794, 412}},  // exactly fits: right edge 1094, bottom 712
        {{100 + 795, 50 + 100}, {784, 100}},  // 1094 - 300 - 10
        {{300, 50 + 413}, {200, 382}},        // 712 - 300 - 30
        {{1190, 760}, {784, 382}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PreviewTopLeft(c.pointer, frame, box), c.expected)
            << c.pointer.x() << "," << c.pointer.y();
    }
}

}  // namespace
