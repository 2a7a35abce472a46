/*
 * Checks the way from a file to its thumbnail in two halves. The ThumbnailRule tests mostly hand
 * encoded bytes to RenderThumbnail and compare pixels of the 115 x 115 canvas; the ThumbnailSource
 * tests start from a file name and check what ReadThumbnailBytes returns. That function gives the
 * file's bytes as they are or, for names picked by NeedsScratchJpeg, a JPEG made in the scratch
 * folder, which must be empty again afterwards. A picture that cannot be read or decoded gives
 * empty bytes or plain background, not an error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <climits>

#include "../converter/fixtures.h"
#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "browser/page_loader.h"
#include "browser/pcx_picture.h"
#include "browser/picture_decoding.h"
#include "browser/thumb_canvas.h"
#include "browser/thumbnail_source.h"
#include "converter/converter.h"

namespace {

// The buffer writes into bytes, which is declared first so that it outlives the buffer.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Goes through QImageWriter because QImage::save has no way to ask for progressive scans.
QByteArray ProgressiveJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

QImage Solid(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// qRgb sets alpha to 255, so this can be compared whole with a pixel of an opaque canvas.
const QRgb kBackground = qRgb(236, 236, 236);

TEST(ThumbnailRule, SizesReduceOnlyAndTruncate) {
    struct Case {
        QSize picture, expected;
    };
    // The longer side becomes 115 and the other is side * 115 / longer, cut down: for 4000 x 3000
    // that is 86.25, so 86. 116 x 115 gives 114.008, so 114, and 1000 x 3 gives 0.345, so a height
    // of 0 is a legal result. A picture with no side above 115 keeps its size.
    const Case cases[] = {
        {{115, 115}, {115, 115}},  {{50, 30}, {50, 30}},      {{1, 1}, {1, 1}},
        {{230, 100}, {115, 50}},   {{100, 230}, {50, 115}},   {{116, 115}, {115, 114}},
        {{4000, 3000}, {115, 86}}, {{3000, 4000}, {86, 115}}, {{1000, 3}, {115, 0}},
        {{350, 349}, {115, 114}},  // 349 * 115 / 350 = 114.67, truncated
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThumbnailSize(c.picture), c.expected)
            << c.picture.width() << "x" << c.picture.height();
    }
}

// The picture lands centred (half pixels dropped) on the background colour.
TEST(ThumbnailRule, RenderingPlacesPictureOnBackground) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QRect placed;  // empty: background only
    };
    const QColor red(200, 0, 0);
    // Offsets are (115 - size) / 2 in whole numbers: 230 x 100 becomes 115 x 50 with y = 65 / 2 =
    // 32, and 20 x 400 becomes 5 x 115 with x = 110 / 2 = 55.
    const Case cases[] = {
        {"wide PNG reduced", Encoded(Solid(230, 100, red), "PNG"), QRect(0, 32, 115, 50)},
        {"small BMP kept", Encoded(Solid(50, 31, red), "BMP"), QRect(32, 42, 50, 31)},
        {"large JPEG reduced", Encoded(Solid(2000, 1000, red), "JPEG"), QRect(0, 29, 115, 57)},
        {"progressive JPEG, DC scans only", ProgressiveJpeg(Solid(1000, 2000, red)),
         QRect(29, 0, 57, 115)},
        {"progressive JPEG at 1/2", ProgressiveJpeg(Solid(300, 200, red)), QRect(0, 19, 115, 76)},
        {"tall PNG", Encoded(Solid(20, 400, red), "PNG"), QRect(55, 0, 5, 115)},
        {"undecodable bytes", QByteArray("not a picture at all"), QRect()},
        {"no bytes", QByteArray(), QRect()},
    };
    for (const auto& c : cases) {
        const QImage canvas = RenderThumbnail(c.bytes);
        ASSERT_EQ(canvas.size(), QSize(115, 115)) << c.what;
        for (int y = 0; y < 115; ++y) {
            for (int x = 0; x < 115; ++x) {
                const QRgb pixel = canvas.pixel(x, y);
                // An empty QRect contains no point, so for undecodable input each pixel takes the
                // background branch.
                if (c.placed.contains(x, y)) {
                    // The tolerance is for JPEG, which does not give back the exact colour; the
                    // background is drawn after decoding and so must match exactly.
                    EXPECT_NEAR(qRed(pixel), 200, 12) << c.what << " at " << x << "," << y;
                    EXPECT_LT(qGreen(pixel), 20) << c.what << " at " << x << "," << y;
                } else {
                    // Ends the test at the first wrong pixel, since a misplaced picture could
                    // otherwise report thousands of the 13225.
                    ASSERT_EQ(pixel, kBackground) << c.what << " at " << x << "," << y;
                }
            }
        }
    }
}

// The reduced JPEG decode shows the same picture as a full decode shrunk.
TEST(ThumbnailRule, ReducedJpegMatchesFullDecode) {
    // Red follows x and green follows y, so a shifted, mirrored or wrongly scaled decode changes
    // the channels, where one flat colour would hide it.
    QImage gradient(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y) {
        for (int x = 0; x < gradient.width(); ++x) {
            gradient.setPixel(x, y, qRgb(x * 255 / 1600, y * 255 / 1200, 128));
        }
    }
    for (const QByteArray& bytes : {Encoded(gradient, "JPEG"), ProgressiveJpeg(gradient)}) {
        const QImage fast = RenderThumbnail(bytes);
        QImage reference(115, 115, QImage::Format_RGB32);
        reference.fill(kBackground);
        // 1600 x 1200 reduces to 115 x 86 and sits at y = 29 / 2 = 14. The unnamed painter ends
        // with this statement, so the reference is complete before it is read.
        QPainter(&reference)
            .drawImage(0, 14,
                       QImage::fromData(bytes).scaled(115, 86, Qt::IgnoreAspectRatio,
                                                      Qt::SmoothTransformation));
        // Steps of 3 give 39 x 39 = 1521 samples per picture, the outermost rows and columns
        // included.
        for (int y = 0; y < 115; y += 3) {
            for (int x = 0; x < 115; x += 3) {
                const QRgb a = fast.pixel(x, y), b = reference.pixel(x, y);
                ASSERT_NEAR(qRed(a), qRed(b), 6) << x << "," << y;
                ASSERT_NEAR(qGreen(a), qGreen(b), 6) << x << "," << y;
                ASSERT_NEAR(qBlue(a), qBlue(b), 6) << x << "," << y;
            }
        }
    }
}

TEST(ThumbnailRule, PcxDecodedByTheConverter) {
    using varnel::test::Bytes;
    Bytes rgb;
    for (int i = 0; i < 4 * 2; ++i) rgb.insert(rgb.end(), {10, 200, 30});
    const Bytes pcx = varnel::test::EncodePcx(4, 2, 24, rgb);
    // The 4 x 2 picture keeps its size and starts at x = 111 / 2 = 55 and y = 113 / 2 = 56, so the
    // pixel just above its first one is background.
    const QImage canvas =
        RenderThumbnail(QByteArray(reinterpret_cast<const char*>(pcx.data()), pcx.size()));
    EXPECT_EQ(canvas.pixel(55, 56), qRgb(10, 200, 30));
    EXPECT_EQ(canvas.pixel(55, 55), kBackground) << "2 rows centred at 56..57";
}

bool AllBackground(const QImage& canvas) {
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.pixel(x, y) != kBackground) return false;
        }
    }
    return true;
}

// The 8 x 8 grey progressive JPEG of the crashers folder, sending one block's DC in every one of
// its 1200 scans of 11 bytes after a 106-byte header, cut down to the given number of scans.
QByteArray ProgressiveWithScans(int scans) {
    QFile file(
        QStringLiteral(VARNEL_TEST_DATA "/converter/crashers/jpeg-1200-progressive-scans.jpg"));
    // No bytes means that the test file could not be opened; the caller must assert on that,
    // because empty input would also render as background and pass for a refusal.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = file.readAll();
    // The end marker is added because the cut drops the file's own: 1000 scans give 106 + 11000 +
    // 2 = 11108 bytes.
    return all.left(106 + 11 * scans) + QByteArray("\xFF\xD9", 2);
}

// Thumbnails and previews use the converter's JPEG guards, and a refused JPEG is handed to no
// other decoder.
TEST(ThumbnailRule, JpegGuardsOfTheConverterApply) {
    const QByteArray allowed = ProgressiveWithScans(1000);
    ASSERT_FALSE(allowed.isEmpty());
    const QImage shown = RenderThumbnail(allowed);
    EXPECT_EQ(qRed(shown.pixel(57, 57)), 128) << "1000 scans: decoded";

    QByteArray huge = allowed;  // the same file claiming 20000 x 20000 pixels
    // Each size is 16 bits with the high byte first: 0x4E20 is 78 * 256 + 32 = 20000. The copy
    // starts from the accepted 1000-scan file, so only the size can cause its refusal.
    huge[76] = huge[78] = char(0x4E);
    huge[77] = huge[79] = char(0x20);
    const struct {
        const char* what;
        QByteArray bytes;
    } refused[] = {
        {"1001 scans", ProgressiveWithScans(1001)},
        {"1200 scans", ProgressiveWithScans(1200)},
        {"above the pixel limit", huge},
    };
    for (const auto& c : refused) {
        EXPECT_TRUE(AllBackground(RenderThumbnail(c.bytes))) << c.what;
        // The callback answers the full size with itself, so this asks for an unreduced decode and
        // shows that the refusal does not depend on the thumbnail size.
        EXPECT_TRUE(DecodePicture(c.bytes, [](QSize full) { return full; }).isNull()) << c.what;
    }
}

TEST(ThumbnailRule, PcxPictureWithoutMemoryGivesNone) {
    using varnel::test::Bytes;
    const Bytes pcx = varnel::test::EncodePcx(4, 2, 24, Bytes(4 * 2 * 3, 90));
    const QByteArray bytes(reinterpret_cast<const char*>(pcx.data()), pcx.size());
    // Shows first that the bytes decode, so the null below comes from the failing allocation. The
    // failure object has to be created after this line, and it lasts to the end of the test.
    ASSERT_FALSE(DecodePcxBytes(bytes).isNull());
    ScopedPictureAllocationFailure noMemory;
    EXPECT_TRUE(DecodePcxBytes(bytes).isNull());
    EXPECT_TRUE(AllBackground(RenderThumbnail(bytes)));
}

TEST(ThumbnailRule, TopLeftColourBecomesTransparent) {
    QImage rendered = Solid(115, 115, QColor(236, 236, 236));
    rendered.setPixel(50, 50, qRgb(1, 2, 3));
    // The far corner shows that colour decides and not position, and the one pixel of another
    // colour must keep both its colour and full alpha.
    const QImage icon = WithTopLeftTransparent(rendered);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(114, 114)), 0);
    EXPECT_EQ(icon.pixel(50, 50), qRgba(1, 2, 3, 255));
}

// Whether a rendered thumbnail shows the blue test picture at its centre (after a JPEG
// rendition, nearly blue).
bool ShowsBlue(const QImage& canvas) {
    const QRgb centre = canvas.pixel(57, 57);
    return qRed(centre) < 20 && qGreen(centre) < 20 && qBlue(centre) > 235;
}

// Which files go through a scratch JPEG: "png" in lower case only, TIFF in any letter
// case. Either way every row's thumbnail shows its picture.
TEST(ThumbnailSource, PngInLowerCaseAndTiffInAnyCaseAreConvertedFirst) {
    TestFolder folder, scratch;
    const QByteArray png = Encoded(Solid(8, 8, Qt::blue), "PNG");
    folder.write("made.png", png);
    // A TIFF file made by the converter itself from the PNG.
    ASSERT_EQ(varnel::ConvertToTiff(folder.file("made.png").toStdString(),
                                    folder.file("made.tif").toStdString(), false),
              varnel::ConvertOk);
    QFile tiffFile(folder.file("made.tif"));
    ASSERT_TRUE(tiffFile.open(QIODevice::ReadOnly));
    const QByteArray tiff = tiffFile.readAll();
    struct Case {
        const char* name;
        QByteArray content;
        bool converted;
    };
    // The PNG rows all hold the same bytes, so only the name decides whether they are converted.
    // Those read as they are still show, since their content is a plain PNG.
    const Case cases[] = {
        {"lower.png", png, true},    {"upper.PNG", png, false}, {"mixed.Png", png, false},
        {"noextension", png, false}, {"scan.tif", tiff, true},  {"scan.tiff", tiff, true},
        {"SCAN.TIF", tiff, true},    {"SCAN.TIFF", tiff, true}, {"Scan.Tif", tiff, true},
        {"scan.tIfF", tiff, true},
    };
    for (const Case& c : cases) {
        folder.write(c.name, c.content);
        EXPECT_EQ(NeedsScratchJpeg(c.name), c.converted) << c.name;
        const QByteArray bytes = ReadThumbnailBytes(folder.path(), c.name, scratch.path());
        if (c.converted) {
            // FF D8 opens a JPEG stream, and the files written here are PNG or TIFF, so these two
            // bytes can only come from the conversion.
            EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xD8")) << c.name << " is a JPEG rendition";
        } else {
            EXPECT_EQ(bytes, c.content) << c.name << ": read as it is";
        }
        EXPECT_TRUE(ShowsBlue(RenderThumbnail(bytes))) << c.name << " shows";
    }
    EXPECT_TRUE(QDir(scratch.path()).isEmpty()) << "scratch JPEGs are deleted after reading";
    EXPECT_TRUE(ReadThumbnailBytes(folder.path(), "gone.jpg", scratch.path()).isEmpty());
    EXPECT_TRUE(ReadThumbnailBytes(folder.path(), "gone.png", scratch.path()).isEmpty());
    EXPECT_TRUE(ReadThumbnailBytes(folder.path(), "lower.png", folder.file("no-scratch")).isEmpty())
        << "a missing scratch folder leaves the slot empty";
}

// A FIFO or a device with a picture's name is never opened: reading it would wait for a writer
// and hold the page load. It shows nothing and claims no memory.
TEST(ThumbnailSource, FilesThatAreNotRegularAreNeverOpened) {
    TestFolder folder, scratch;
    for (const char* name : {"pipe.jpg", "pipe.png", "pipe.tif"}) {
        // The .png and .tif names would go to the converter and the .jpg name would be read
        // directly, so the file type has to be checked ahead of both routes.
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file(name)).constData(), 0644), 0) << name;
        EXPECT_TRUE(ReadThumbnailBytes(folder.path(), name, scratch.path()).isEmpty()) << name;
        EXPECT_EQ(ThumbnailWorkingBytes(folder.path(), name), 0u) << name;
    }
    // Without this check a missing device would give the same empty result. Reading /dev/zero
    // never reaches an end.
    ASSERT_TRUE(QFile::exists(QStringLiteral("/dev/zero")));
    EXPECT_TRUE(ReadThumbnailBytes(QStringLiteral("/dev"), QStringLiteral("zero"), scratch.path())
                    .isEmpty());
    EXPECT_TRUE(QDir(scratch.path()).isEmpty());
}

// Names near the 255-byte limit: the target's temporary file and the scratch JPEG must both fit.
TEST(ThumbnailSource, LongNamesStillGetAScratchJpeg) {
    TestFolder folder, scratch;
    const QByteArray png = Encoded(Solid(8, 8, Qt::blue), "PNG");
    // U+56FE takes 3 bytes in UTF-8, so the first name has only 79 characters but 75 * 3 + 4 = 229
    // bytes. The second has 247 + 5 = 252 bytes, so adding even 4 more to it would pass the limit.
    for (const QString& name : {QString(75, QChar(0x56FE)) + QStringLiteral(".png"),
                                QString(247, QLatin1Char('a')) + QStringLiteral(".tiff")}) {
        folder.write(name, png);
        const QByteArray bytes = ReadThumbnailBytes(folder.path(), name, scratch.path());
        ASSERT_GT(bytes.size(), 2) << name.size() << " characters";
        EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xD8"));
        EXPECT_TRUE(QDir(scratch.path()).isEmpty());
    }
}

// ScratchJpegName(name) as a second running copy of the program, forked from this
// one, computes it on this same thread; empty when that copy could not be asked.
QString ScratchJpegNameInAnotherProcess(const QString& name) {
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    // The child leaves through _exit, so it runs no destructors or exit handlers: the temporary
    // folders stay with the parent, and buffered test output is not written twice.
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray answer = ScratchJpegName(name).toUtf8();
        const bool sent = ::write(channel[1], answer.constData(), answer.size()) == answer.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[512];
    // The parent has closed its own write end by now; otherwise read would wait for more and never
    // report the end. child > 0 is tested first, so nothing is read after a failed fork.
    for (ssize_t got; child > 0 && (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        answer.append(buffer, got);
    }
    ::close(channel[0]);
    int status = 0;
    // Reaps the child and accepts the answer only after a normal exit with code 0, which the child
    // gives when the whole name was written.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return {};
    }
    return QString::fromUtf8(answer);
}

// Two running copies of the program load a picture of the same name: neither writes
// over nor deletes the other's scratch JPEG, and names stay within the limit.
TEST(ThumbnailSource, ScratchNamesAreUniqueToTheProcess) {
    TestFolder folder, scratch;
    const QByteArray png = Encoded(Solid(8, 8, Qt::blue), "PNG");
    const QByteArray othersJpeg = Encoded(Solid(8, 8, Qt::red), "JPEG");
    for (const QString& name : {QStringLiteral("p.png"), QStringLiteral("SCAN.TIF"),
                                QString(75, QChar(0x56FE)) + QStringLiteral(".png"),
                                QString(247, QLatin1Char('a')) + QStringLiteral(".tiff")}) {
        const QString other = ScratchJpegNameInAnotherProcess(name);
        ASSERT_FALSE(other.isEmpty()) << "the other copy answered";
        // Picture name and calling thread are the same in both copies, so the difference has to
        // come from the process itself.
        EXPECT_NE(other, ScratchJpegName(name)) << name.size() << " characters";
        // NAME_MAX counts encoded bytes, not characters, hence encodeName before the size is
        // taken.
        EXPECT_LE(QFile::encodeName(ScratchJpegName(name)).size(), NAME_MAX);
        EXPECT_LE(QFile::encodeName(other).size(), NAME_MAX);

        folder.write(name, png);
        // The planted JPEG is red and our picture blue, so reading the wrong scratch file shows in
        // the colour, and writing over it shows in the byte comparison below.
        scratch.write(other, othersJpeg);  // the other copy's, between writing and reading it
        const QByteArray bytes = ReadThumbnailBytes(folder.path(), name, scratch.path());
        EXPECT_TRUE(ShowsBlue(RenderThumbnail(bytes))) << "our own picture";
        QFile left(scratch.file(other));
        ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << "the other copy's file is still there";
        EXPECT_EQ(left.readAll(), othersJpeg) << "and unchanged";
        // Removed by hand so that the next check sees only what our own load left behind, and the
        // next name starts with an empty folder.
        left.remove();
        EXPECT_TRUE(QDir(scratch.path()).isEmpty());
    }
}

}  // namespace
