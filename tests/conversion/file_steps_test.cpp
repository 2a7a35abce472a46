// The per-file steps of the two windows, called without a window; outputs are
// checked by decoding them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <thread>
#include <vector>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "conversion/canvas_image.h"
#include "conversion/format_step.h"
#include "conversion/picture_loader.h"
#include "conversion/size_step.h"
#include "conversion_fixtures.h"
#include "support/faulty_output_files.h"

namespace conversion {
namespace {

using test::DecodeOutput;
using test::Head;
using test::Near;
using test::TwoBands;
using test::WritePicture;

// Gives each test its own source, output and scratch folder, so leftovers can be told apart by
// place: outputs belong in `out`, and `scratch` is expected to be empty after a step.
class FileStepTest : public ::testing::Test {
  protected:
    TestFolder source;
    TestFolder out;
    TestFolder scratch;

    QString OutDir() const { return out.path() + u'/'; }

    FileResult Resize(const QString& name, const SizeSettings& settings) {
        return ResizeOneFile({source.file(name), name, OutDir(), scratch.path()}, settings);
    }
    // Hidden files are listed too, so a temporary file with a leading dot would spoil the counts.
    QStringList OutFiles() const { return QDir(out.path()).entryList(QDir::Files | QDir::Hidden); }
    // Everything in the scratch folder, files and folders.
    QStringList ScratchFiles() const {
        return QDir(scratch.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

// The fixed sides are left empty, as the percentages alone apply.
SizeSettings Percent(int width, int height) {
    return ReadSizeSettings(true, QString::number(width), QString::number(height), "", "");
}
// The sides are passed as text because "锁定" may stand for one of them: that side then follows the
// picture's own proportions.
SizeSettings Fixed(const QString& width, const QString& height) {
    return ReadSizeSettings(false, "100", "100", width, height);
}

// Pictures decoded into reused memory equal those decoded on their own, one after another in
// one storage, larger and smaller, colour and grey; formats the storage does not serve still load.
TEST_F(FileStepTest, PicturesLoadedIntoReusedStorageEqualFreshOnes) {
    QImage grey = TwoBands(31, 17).convertToFormat(QImage::Format_Grayscale8);
    WritePicture(TwoBands(40, 30, Qt::green, Qt::yellow), source.file("a.jpg"), "jpg");
    WritePicture(TwoBands(23, 57), source.file("b.jpg"), "jpg");
    WritePicture(grey, source.file("c.jpg"), "jpg");
    WritePicture(TwoBands(64, 48, Qt::cyan, Qt::black), source.file("d.bmp"), "bmp");
    WritePicture(TwoBands(9, 5), source.file("e.png"), "png");
    WritePicture(TwoBands(13, 7), source.file("f.bmp"), "bmp");
    PictureStorage storage;
    // The order makes the storage shrink, grow and change from colour to grey. The first file
    // comes back at the end, after formats of another kind, to show that nothing of them remains.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.bmp", "e.png", "f.bmp", "a.jpg"}) {
        const QImage fresh = LoadPicture(source.file(name));
        ASSERT_FALSE(fresh.isNull()) << name;
        const QImage reused = LoadPicture(source.file(name), &storage);
        EXPECT_EQ(reused.format(), fresh.format()) << name;
        EXPECT_TRUE(reused == fresh) << name;
    }
    // The storage has already served other pictures; a missing file must give a null image and not
    // one of those.
    EXPECT_TRUE(LoadPicture(source.file("missing.jpg"), &storage).isNull());
}

TEST_F(FileStepTest, FormatStepWritesEachFormat) {
    WritePicture(TwoBands(40, 20), source.file("a.png"), "png");
    struct Case {
        OutputFormat format;
        QByteArray head;
    };
    // An empty head marks TIFF, which has two possible signatures, one for each byte order, and is
    // therefore checked with IsTiff.
    const Case cases[] = {{OutputFormat::Jpg, "\xFF\xD8"},
                          {OutputFormat::Png, "\x89PNG"},
                          {OutputFormat::Bmp, "BM"},
                          {OutputFormat::Tif, ""}};
    for (const Case& c : cases) {
        const QString name = FormatOutputName("a.png", c.format);
        const FileResult result =
            ConvertFormatOne(source.file("a.png"), out.file(name), {c.format, 90});
        EXPECT_TRUE(result.ok) << name.toStdString();
        if (c.head.isEmpty()) {
            EXPECT_TRUE(test::IsTiff(out.file(name)));
        } else {
            EXPECT_EQ(Head(out.file(name), c.head.size()), c.head);
        }
        const QImage decoded = DecodeOutput(out.file(name));
        ASSERT_EQ(decoded.size(), QSize(40, 20)) << name.toStdString();
        // The colour changes at row 10. Rows 2 and 17 keep away from it, because JPEG blurs across
        // such an edge.
        EXPECT_TRUE(Near(decoded.pixel(5, 2), qRgb(255, 0, 0))) << name.toStdString();
        EXPECT_TRUE(Near(decoded.pixel(5, 17), qRgb(0, 0, 255))) << name.toStdString();
    }
    // One file per format and nothing besides, so no temporary file stayed behind.
    EXPECT_EQ(OutFiles().size(), 4);
}

TEST_F(FileStepTest, FormatStepReportsFailures) {
    source.write("bad.jpg", "not a picture");
    // A file that exists but does not decode and a file that is not there must give different
    // reasons, and neither may leave an output.
    FileResult result =
        ConvertFormatOne(source.file("bad.jpg"), out.file("bad.png"), {OutputFormat::Png, 80});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, QStringLiteral("无法读取图片"));
    result =
        ConvertFormatOne(source.file("gone.jpg"), out.file("gone.png"), {OutputFormat::Png, 80});
    EXPECT_EQ(result.reason, QStringLiteral("文件不存在"));
    EXPECT_TRUE(OutFiles().isEmpty());
}

TEST_F(FileStepTest, ResizeRoutesEachSourceToItsOutput) {
    const QImage picture = TwoBands(40, 20);
    WritePicture(picture, source.file("a.jpg"), "jpg");
    WritePicture(picture, source.file("b.jpeg"), "jpg");
    WritePicture(picture, source.file("scan"), "jpg");
    WritePicture(picture, source.file("Photo.PNG"), "png");
    WritePicture(picture, source.file("c.BMP"), "bmp");
    WritePicture(picture, source.file("d.TIFF"), "tif");
    struct Case {
        const char* name;
        const char* output;
        QByteArray head;
    };
    // JPEG sources and the one without an extension end in .jpg, and a BMP's extension comes out
    // in lower case. PNG and TIFF keep their names as written, capitals included.
    const Case cases[] = {
        {"a.jpg", "a.jpg", "\xFF\xD8"},   {"b.jpeg", "b.jpg", "\xFF\xD8"},
        {"scan", "scan.jpg", "\xFF\xD8"}, {"Photo.PNG", "Photo.PNG", "\x89PNG"},
        {"c.BMP", "c.bmp", "BM"},         {"d.TIFF", "d.TIFF", ""},
    };
    for (const Case& c : cases) {
        const FileResult result = Resize(c.name, Percent(50, 50));
        ASSERT_TRUE(result.ok) << c.name << ": " << result.reason.toStdString();
        const QString output = out.file(c.output);
        if (c.head.isEmpty()) {
            EXPECT_TRUE(test::IsTiff(output)) << c.name;
        } else {
            EXPECT_EQ(Head(output, c.head.size()), c.head) << c.name;
        }
        const QImage decoded = DecodeOutput(output);
        // Half of 40 x 20 is 20 x 10 with the colour change at row 5, so rows 1 and 8 lie on
        // either side of it.
        ASSERT_EQ(decoded.size(), QSize(20, 10)) << c.name;
        EXPECT_TRUE(Near(decoded.pixel(10, 1), qRgb(255, 0, 0))) << c.name;
        EXPECT_TRUE(Near(decoded.pixel(10, 8), qRgb(0, 0, 255))) << c.name;
        EXPECT_TRUE(ScratchFiles().isEmpty()) << c.name;
    }
    EXPECT_EQ(OutFiles().size(), 6);
}

TEST_F(FileStepTest, GifBecomesJpegAtQualityEighty) {
    source.write("a.gif", test::RedGif());
    // An output of the same name is already there; its text would fail the signature check if it
    // were not replaced.
    out.write("a.jpg", "an older file");
    ASSERT_TRUE(Resize("a.gif", Fixed("8", "6")).ok);
    EXPECT_EQ(Head(out.file("a.jpg"), 2), QByteArray("\xFF\xD8"));
    const QImage decoded = DecodeOutput(out.file("a.jpg"));
    // The 1 x 1 source is enlarged to the fixed sides, without regard to its proportions.
    ASSERT_EQ(decoded.size(), QSize(8, 6));
    EXPECT_TRUE(Near(decoded.pixel(4, 3), qRgb(255, 0, 0)));
}

TEST_F(FileStepTest, BmpOutputIsTheCanvasBottomUp) {
    WritePicture(TwoBands(3, 2, Qt::red, Qt::blue), source.file("a.bmp"), "bmp");
    // At 100 percent the pixels are unchanged, so the file can be compared byte by byte.
    ASSERT_TRUE(Resize("a.bmp", Percent(100, 100)).ok);
    QFile file(out.file("a.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    const auto* b = reinterpret_cast<const uchar*>(bmp.constData());
    const int rowBytes = 12;  // 3 pixels x 3 bytes, padded to 12
    // 14 bytes of file header and 40 of picture header make 54; two rows of 12 bring the file to
    // 78. Checking the size first keeps the reads below inside the data.
    ASSERT_EQ(bmp.size(), 54 + 2 * rowBytes);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    // BMP numbers have the low byte first, hence the conversions. Offset 2 holds the file size and
    // offset 10 the start of the pixels.
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 2), 54u + 2 * rowBytes);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 6), 0u);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 10), 54u);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 14), 40u);
    EXPECT_EQ(qFromLittleEndian<qint32>(b + 18), 3);
    // A positive height means that the rows are stored from the bottom up.
    EXPECT_EQ(qFromLittleEndian<qint32>(b + 22), 2);
    EXPECT_EQ(qFromLittleEndian<quint16>(b + 26), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(b + 28), 24);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 30), 0u);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 34), 2u * rowBytes);
    // The resolution and colour count fields, at 38, 42, 46 and 50, are all zero.
    for (int at = 38; at < 54; at += 4) EXPECT_EQ(qFromLittleEndian<quint32>(b + at), 0u) << at;
    // The first row in the file is the bottom (blue) row, as blue, green, red.
    EXPECT_EQ(bmp.mid(54, 3), QByteArray("\xFF\x00\x00", 3));
    // A row has 9 bytes of colour, so its padding is at 63 to 65 and the top, red row starts at
    // 66.
    EXPECT_EQ(bmp.mid(54 + 9, 3), QByteArray("\0\0\0", 3));  // padding
    EXPECT_EQ(bmp.mid(54 + rowBytes, 3), QByteArray("\x00\x00\xFF", 3));
}

// A file that cannot be opened reads as empty, which never equals the non-empty texts it is
// compared with here.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The BMP output is written as every other output is: through the converter's target files.
TEST_F(FileStepTest, BmpOutputFollowsTheTargetRules) {
    WritePicture(TwoBands(20, 10), source.file("x.bmp"), "bmp");
    const QByteArray old = "an older file";

    // A read-only output is refused with the reason and kept, mode and all (also as root).
    out.write("x.bmp", old);
    // Root can open a file of mode 0440 for writing, so under root the refusal has to come from
    // looking at the mode and not from a failed open.
    ASSERT_TRUE(QFile::setPermissions(out.file("x.bmp"), QFile::ReadOwner | QFile::ReadGroup));
    FileResult result = Resize("x.bmp", Percent(50, 50));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, QStringLiteral("无法写入目标文件"));
    EXPECT_EQ(ReadAll(out.file("x.bmp")), old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(out.file("x.bmp")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0440u);
    // Shows that the refused attempt left no temporary file beside the old output.
    EXPECT_EQ(OutFiles(), QStringList{"x.bmp"});
    // Makes room for the link below, as QFile::link does not replace an existing file.
    QFile::remove(out.file("x.bmp"));

    // A symbolic link is replaced by the new file; the file it points to is left alone.
    TestFolder elsewhere;
    elsewhere.write("real.bmp", old);
    ASSERT_TRUE(QFile::link(elsewhere.file("real.bmp"), out.file("x.bmp")));
    result = Resize("x.bmp", Percent(50, 50));
    ASSERT_TRUE(result.ok) << result.reason.toStdString();
    EXPECT_FALSE(QFileInfo(out.file("x.bmp")).isSymLink());
    EXPECT_EQ(DecodeOutput(out.file("x.bmp")).size(), QSize(10, 5));
    EXPECT_EQ(ReadAll(elsewhere.file("real.bmp")), old);

    // A write that breaks off leaves the existing output as it was and nothing else.
    out.write("x.bmp", old);
    varnel::FaultyOutputFiles files;
    // Creation succeeds and the writing fails, so the step breaks off with a new file already
    // begun, which it then has to clear away.
    files.fault = [](const varnel::FaultyOutputFiles::Call& call) {
        return call.step == varnel::FaultyOutputFiles::Step::WriteAt ? EIO : 0;
    };
    {
        // The faulty files are in use for this one resize and are taken out again at the end of
        // the block.
        const varnel::ScopedOutputFiles installed(files);
        result = Resize("x.bmp", Percent(50, 50));
    }
    EXPECT_EQ(result.reason, QStringLiteral("无法写入目标文件"));
    EXPECT_EQ(ReadAll(out.file("x.bmp")), old);
    EXPECT_EQ(OutFiles(), QStringList{"x.bmp"});
    // Each file opened during the failed write was closed again.
    EXPECT_EQ(files.OpenCount(), 0u);
}

// The step's own scratch files are new files: into an empty output folder, no output of any
// format waits for a flush to disk (only replacing an existing file needs one).
TEST_F(FileStepTest, ScratchFilesAreNotFlushedAsReplacedFiles) {
    const QImage picture = TwoBands(40, 20);
    WritePicture(picture, source.file("a.png"), "png");
    WritePicture(picture, source.file("b.tif"), "tif");
    WritePicture(picture, source.file("c.jpg"), "jpg");
    WritePicture(picture, source.file("d.bmp"), "bmp");
    // No fault is set, so this one serves to record the calls the converter makes.
    varnel::FaultyOutputFiles files;
    const varnel::ScopedOutputFiles installed(files);
    // One source for each kind of output, since their ways through the scratch folder may differ.
    for (const char* name : {"a.png", "b.tif", "c.jpg", "d.bmp"}) {
        const FileResult result = Resize(name, Percent(50, 50));
        ASSERT_TRUE(result.ok) << name << ": " << result.reason.toStdString();
    }
    EXPECT_EQ(OutFiles().size(), 4);
    for (const varnel::FaultyOutputFiles::Call& call : files.Calls()) {
        EXPECT_NE(call.step, varnel::FaultyOutputFiles::Step::Sync) << call.path;
    }
    // Replacing the outputs flushes each of them, and only them.
    const std::size_t before = files.Calls().size();
    for (const char* name : {"a.png", "b.tif", "c.jpg", "d.bmp"}) {
        ASSERT_TRUE(Resize(name, Percent(50, 50)).ok) << name;
    }
    const std::vector<varnel::FaultyOutputFiles::Call> calls = files.Calls();
    int syncs = 0;
    for (std::size_t i = before; i < calls.size(); ++i) {
        if (calls[i].step != varnel::FaultyOutputFiles::Step::Sync) continue;
        ++syncs;
        // A flush of a scratch file would have a path outside the output folder and fail here.
        EXPECT_TRUE(QString::fromStdString(calls[i].path).startsWith(OutDir())) << calls[i].path;
    }
    // Exactly one flush for each of the four outputs replaced.
    EXPECT_EQ(syncs, 4);
    EXPECT_TRUE(ScratchFiles().isEmpty());
}

// A canvas whose memory cannot be had fails its file with "内存不足" and writes nothing, whichever
// output the picture goes to.
TEST_F(FileStepTest, CanvasThatCannotBeAllocatedFailsTheFile) {
    const QImage picture = TwoBands(40, 20);
    WritePicture(picture, source.file("a.bmp"), "bmp");
    WritePicture(picture, source.file("b.jpg"), "jpg");
    WritePicture(picture, source.file("c.png"), "png");
    // That makes 54 + 2400 = 2454 bytes, well above the limit of 1000.
    const ScopedCanvasByteLimit noMemory(1000);  // each canvas here takes 54 + 40 x 20 x 3 bytes
    for (const char* name : {"a.bmp", "b.jpg", "c.png"}) {
        FileResult result;
        // The failure has to come back as a result; an exception that escaped would not name the
        // file's reason.
        EXPECT_NO_THROW(result = Resize(name, Percent(100, 100))) << name;
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.reason, QStringLiteral("内存不足")) << name;
        EXPECT_TRUE(ScratchFiles().isEmpty()) << name;
    }
    EXPECT_TRUE(OutFiles().isEmpty());
    // A canvas within the limit is had.
    ASSERT_TRUE(Resize("a.bmp", Percent(10, 10)).ok);
    // Ten percent gives 4 x 2, a canvas of 54 + 2 * 12 = 78 bytes, which shows that the limit and
    // not the file caused the failures above.
    EXPECT_EQ(DecodeOutput(out.file("a.bmp")).size(), QSize(4, 2));
}

TEST_F(FileStepTest, PngThatDoesNotDecodeWritesNothingAfterAGoodOne) {
    WritePicture(TwoBands(40, 20), source.file("good.png"), "png");
    // Begins with the complete 8-byte PNG signature, so the file looks like a PNG until it is
    // decoded.
    source.write("bad.png", QByteArray("\x89PNG\r\n\x1a\n broken", 16));
    source.write("bad.tif", "II*\0 broken");
    source.write("bad.jpg", "not a picture at all");
    // The good picture goes first, so that anything kept from it would show up as an output of the
    // bad ones.
    ASSERT_TRUE(Resize("good.png", Percent(50, 50)).ok);
    for (const char* name : {"bad.png", "bad.tif", "bad.jpg"}) {
        const FileResult result = Resize(name, Percent(50, 50));
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.reason, QStringLiteral("无法读取图片")) << name;
        EXPECT_TRUE(ScratchFiles().isEmpty()) << name;
    }
    // The exact list also rules out an empty or half-written file under a bad picture's name.
    EXPECT_EQ(OutFiles(), QStringList{"good.png"});
    const FileResult missing = Resize("gone.png", Percent(50, 50));
    EXPECT_EQ(missing.reason, QStringLiteral("文件不存在"));
}

TEST_F(FileStepTest, SidesBelowOneBecomeOneWithThePictureScaledIn) {
    WritePicture(TwoBands(50, 50, Qt::green, Qt::green), source.file("a.bmp"), "bmp");
    // One percent of 50 is 0.5, which is raised to 1 while the height stays at 50. The source is
    // plain green, so the single column must be exactly green if the picture was scaled into it
    // and not left blank.
    ASSERT_TRUE(Resize("a.bmp", Percent(1, 100)).ok);
    QImage decoded = DecodeOutput(out.file("a.bmp"));
    ASSERT_EQ(decoded.size(), QSize(1, 50));
    EXPECT_EQ(decoded.pixel(0, 25), qRgb(0, 255, 0));
    ASSERT_TRUE(Resize("a.bmp", Percent(1, 1)).ok);
    decoded = DecodeOutput(out.file("a.bmp"));
    ASSERT_EQ(decoded.size(), QSize(1, 1));
    EXPECT_EQ(decoded.pixel(0, 0), qRgb(0, 255, 0));
}

TEST_F(FileStepTest, TargetsBeyondTheWritersAreSkipped) {
    WritePicture(TwoBands(4, 4), source.file("a.jpg"), "jpg");
    WritePicture(TwoBands(4, 4), source.file("b.bmp"), "bmp");
    // Too wide for the JPEG output, while the end of this test writes a BMP of the same width: the
    // limit depends on the output format.
    FileResult result = Resize("a.jpg", Fixed("65501", "2"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason, QStringLiteral("目标尺寸过大"));
    // Each side is small enough by itself; it is the area that is refused, with 20000 * 20000 * 3
    // = 1,200,000,000 bytes of pixels.
    result = Resize("b.bmp", Fixed("20000", "20000"));
    EXPECT_EQ(result.reason, QStringLiteral("目标尺寸过大"));
    // The largest 32-bit side with the other one locked: for this square picture the height would
    // be just as large, and their product is far beyond 32 bits. It must end in the same reason
    // and not in a wrapped, small size.
    result = Resize("b.bmp", Fixed("2147483647", "锁定"));
    EXPECT_EQ(result.reason, QStringLiteral("目标尺寸过大"));
    EXPECT_TRUE(OutFiles().isEmpty());
    // A long thin BMP is within its writer's reach.
    ASSERT_TRUE(Resize("b.bmp", Fixed("65501", "2")).ok);
    // The output is decoded as well, so the long rows are known to be written and not merely
    // accepted.
    EXPECT_EQ(DecodeOutput(out.file("b.bmp")).size(), QSize(65501, 2));
}

TEST_F(FileStepTest, StepsRunOnSeveralThreadsAtOnceWithTheirOwnScratch) {
    constexpr int kFiles = 6;
    for (int i = 0; i < kFiles; ++i) {
        WritePicture(TwoBands(40 + i, 20), source.file(QStringLiteral("p%1.png").arg(i)), "png");
    }
    // Sized before the threads start, so each writes to its own element and the vector never
    // moves; no lock is needed.
    std::vector<FileResult> results(kFiles);
    std::vector<std::thread> threads;
    for (int i = 0; i < kFiles; ++i) {
        // `i` is copied because the loop goes on changing it. The rest is taken by reference and
        // outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            const QString name = QStringLiteral("p%1.png").arg(i);
            // The threads share one scratch folder, so their scratch files must not collide; a
            // mix-up would show in a result or a size.
            results[i] = ResizeOneFile({source.file(name), name, OutDir(), scratch.path()},
                                       Fixed("10", "锁定"));
        });
    }
    // The results may be read only after the join.
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_TRUE(results[i].ok) << i;
        const QImage decoded = DecodeOutput(out.file(QStringLiteral("p%1.png").arg(i)));
        // The locked height is 20 * 10 / width, cut to a whole number: 5 for width 40, and 200 /
        // 41 = 4.87 gives 4.
        EXPECT_EQ(decoded.size(), QSize(10, 200 / (40 + i))) << i;
    }
    EXPECT_TRUE(ScratchFiles().isEmpty());
}

}  // namespace
}  // namespace conversion
