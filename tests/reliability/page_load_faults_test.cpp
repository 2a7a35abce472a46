// The thumbnail page load meeting faults: a page of three files whose middle
// one is missing, a folder, empty, damaged, claims a huge size, has an awkward
// or non-UTF-8 name, is the same file as another on the page, or whose scratch
// JPEG cannot be written (a full scratch disk, a write error mid-file, the
// scratch folder gone, its name taken at the last moment). Every row must fill
// the whole page in order (the other files' thumbnails drawn), end the load
// (busyCounter back at 0), leave every file on disk as it was and no scratch
// file behind, and never show a file it did not write as the subject's picture.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "browser/folder_listing.h"
#include "browser/page_loader.h"
#include "browser/thumbnail_source.h"
#include "snapshot.h"
#include "support/faulty_output_files.h"

namespace {

struct RecordingView final : PageView {
    std::vector<QImage> images;
    QStringList names;
    void BeginLoad(const QString&) override {}
    void ShowStatus(const QString&) override {}
    void HideStatus() override {}
    void FillPage(std::vector<QImage> i, QStringList n) override {
        images = std::move(i);
        names = std::move(n);
    }
    void Finish() override {}
};

QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray Plain(int size, QColor colour, const char* format) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::white);  // the top-left colour turns transparent
    return Encoded(image, format);
}

QByteArray Noisy(int size, const char* format) {
    QImage image(size, size, QImage::Format_RGB32);
    quint32 state = 99;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    }
    return Encoded(image, format);
}

void WriteRaw(const QByteArray& path, const QByteArray& bytes) {
    FILE* out = std::fopen(path.constData(), "wb");
    ASSERT_NE(out, nullptr) << path.toStdString();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fclose(out);
}

using OutputStep = varnel::FaultyOutputFiles::Step;

struct Page {
    TestFolder root;
    QString folder = root.mkdir("pictures");
    QString scratch = root.mkdir("temp");
    QString skipReason;
    bool mounted = false;
    varnel::FaultyOutputFiles outputs;
    varnel::ScopedOutputFiles installedOutputs{outputs};
    // Raw relative paths the fault itself creates: each must be left alone, and is
    // not compared otherwise.
    std::set<QByteArray> external;
    // Runs after the load for checks of the row's own.
    std::function<void()> verify;

    QByteArray rel(const QString& path) const {
        return QFile::encodeName(path).mid(QFile::encodeName(root.path()).size() + 1);
    }
    // Whether a converter step's path is the temporary file of the scratch JPEG for the
    // file of this raw name.
    bool isScratchOf(const QByteArray& name, const std::string& path) const {
        const QByteArray prefix = QFile::encodeName(scratch) + "/." +
                                  QFile::encodeName(ScratchJpegName(QFile::decodeName(name))) + ".";
        return QByteArray::fromStdString(path).startsWith(prefix);
    }
    // Makes the converter's step fail with error on the scratch JPEG of the file of this name.
    void failScratchOf(const QByteArray& name, OutputStep step, int error) {
        outputs.fault = [=, this](const varnel::FaultyOutputFiles::Call& call) {
            return call.step == step && isScratchOf(name, call.path) ? error : 0;
        };
    }
    ~Page() {
        if (mounted) ::umount2(QFile::encodeName(scratch).constData(), MNT_DETACH);
    }
};

struct PageRow {
    const char* name;
    QByteArray subject;  // raw name, listed in the middle of the page
    // Puts the subject (or whatever stands in its place) on disk.
    std::function<void(Page&, const QByteArray& path)> arrange;
    bool noScratch = false;  // no scratch JPEG can be made: every PNG shows blank
    // The subject's thumbnail: its own blue picture, the green one of the file after it (the
    // same file), or blank where no picture can be drawn.
    enum class Shows { Picture, FileAfter, Blank };
    Shows subjectShows = Shows::Blank;
    bool fromListing = false;  // the page as the folder listing gives it
};

QByteArray HugeBmpHeader() {
    // A 24-bit BMP header claiming 100000 x 100000 pixels, with no pixels after it.
    QByteArray bytes(54, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    bytes[26] = 1;
    bytes[28] = 24;
    return bytes;
}

std::vector<PageRow> PageRows() {
    const auto picture = [](const char* format) {
        return [format](Page&, const QByteArray& path) {
            WriteRaw(path, Plain(40, QColor(0, 0, 200), format));
        };
    };
    const auto bytes = [](QByteArray content) {
        return [content](Page&, const QByteArray& path) { WriteRaw(path, content); };
    };
    // A blue PNG whose scratch JPEG meets error at step.
    const auto scratchFault = [](OutputStep step, int error) {
        return [step, error](Page& page, const QByteArray& path) {
            WriteRaw(path, Plain(40, QColor(0, 0, 200), "PNG"));
            page.failScratchOf(path.mid(path.lastIndexOf('/') + 1), step, error);
        };
    };
    return {
        {"SourceVanished", "b.png", [](Page&, const QByteArray&) {}},
        {"FolderInItsPlace", "b.png", [](Page&, const QByteArray& path) { ::mkdir(path, 0700); }},
        {"FolderInItsPlaceJpeg", "b.jpg",
         [](Page&, const QByteArray& path) { ::mkdir(path, 0700); }},
        {"EmptyPng", "b.png", bytes({})},
        {"EmptyJpeg", "b.jpg", bytes({})},
        {"DamagedPng", "b.png", bytes(Plain(40, Qt::blue, "PNG").left(100))},
        {"DamagedJpeg", "b.jpg", bytes(Plain(40, Qt::blue, "JPEG").left(300))},
        {"HugeClaimedSize", "b.bmp", bytes(HugeBmpHeader())},
        {"ScratchDiskFull", "b.png",
         [](Page& page, const QByteArray& path) {
             // The scratch JPEG of a noisy picture does not fit; the small ones do.
             page.mounted = ::mount("tmpfs", QFile::encodeName(page.scratch).constData(), "tmpfs",
                                    0, "size=16k") == 0;
             if (!page.mounted) page.skipReason = QStringLiteral("cannot mount a tmpfs here");
             WriteRaw(path, Noisy(400, "PNG"));
         }},
        {"ScratchFolderRemoved", "b.png",
         [](Page& page, const QByteArray& path) {
             WriteRaw(path, Plain(40, Qt::blue, "PNG"));
             QDir(page.scratch).removeRecursively();
         },
         true},
        {"SymbolicLinkToAFileOutside", "b.png",
         [](Page& page, const QByteArray& path) {
             WriteRaw(QFile::encodeName(page.root.file("outside.png")), Plain(40, Qt::blue, "PNG"));
             QFile::link(page.root.file("outside.png"), QFile::decodeName(path));
         },
         false, PageRow::Shows::Picture},
        {"NameWithSpaces", "b  c .png", picture("PNG"), false, PageRow::Shows::Picture},
        {"NameWithNewline", "b\nc.png", picture("PNG"), false, PageRow::Shows::Picture},
        {"NameWithLeadingDash", "-rf b.png", picture("PNG"), false, PageRow::Shows::Picture},
        {"ChineseName", "图片 二.png", picture("PNG"), false, PageRow::Shows::Picture},
        {"NameOf255BytesPng", QByteArray(251, 'n') + ".png", picture("PNG"), false,
         PageRow::Shows::Picture},
        {"NameOf255BytesJpeg", QByteArray(251, 'n') + ".jpg", picture("JPEG"), false,
         PageRow::Shows::Picture},
        // Not valid UTF-8: never listed, so never on a page, and left as it is.
        {"NameNotUtf8", "\xb2\xe2\xca\xd4.png", picture("PNG"), false, PageRow::Shows::Blank, true},
        {"SameFileUnderTwoNames", "b.png",
         [](Page&, const QByteArray& path) { ASSERT_EQ(::symlink("c.png", path.constData()), 0); },
         false, PageRow::Shows::FileAfter},
        {"ScratchWriteErrorMidFile", "b.png", scratchFault(OutputStep::WriteAt, EIO), false,
         PageRow::Shows::Blank},
        {"ScratchDiskFullMidFile", "b.png", scratchFault(OutputStep::WriteAt, ENOSPC), false,
         PageRow::Shows::Blank},
        {"ScratchNameRefused", "b.png", scratchFault(OutputStep::Rename, EACCES), false,
         PageRow::Shows::Blank},
        {"ScratchTemporaryNameTakenAtTheLastMoment", "b.png",
         [](Page& page, const QByteArray& path) {
             // Another program takes the name the scratch JPEG is about to be written
             // under: its file stays, and the thumbnail is drawn all the same.
             WriteRaw(path, Plain(40, QColor(0, 0, 200), "PNG"));
             page.outputs.before = [&page](const varnel::FaultyOutputFiles::Call& call) {
                 if (call.step != OutputStep::CreateNew || !page.external.empty() ||
                     !page.isScratchOf("b.png", call.path)) {
                     return;
                 }
                 WriteRaw(QByteArray::fromStdString(call.path), "squatter");
                 page.external.insert(page.rel(QString::fromStdString(call.path)));
             };
             page.verify = [&page] { EXPECT_EQ(page.external.size(), 1u) << "a name was taken"; };
         },
         false, PageRow::Shows::Picture},
        {"ScratchNameTakenByAFolderAtTheLastMoment", "b.png",
         [](Page& page, const QByteArray& path) {
             WriteRaw(path, Plain(40, QColor(0, 0, 200), "PNG"));
             const QString scratchJpeg = page.scratch + "/" + ScratchJpegName("b.png");
             page.external.insert(page.rel(scratchJpeg) + "/");
             page.outputs.before = [&page,
                                    scratchJpeg](const varnel::FaultyOutputFiles::Call& call) {
                 if (call.step == OutputStep::Rename && page.isScratchOf("b.png", call.path)) {
                     QDir().mkdir(scratchJpeg);
                 }
             };
         },
         false, PageRow::Shows::Blank},
        {"StaleScratchFileAndAWriteError", "b.png",
         [scratchFault](Page& page, const QByteArray& path) {
             // A scratch JPEG of another picture is left from before; this one's fails.
             WriteRaw(QFile::encodeName(page.scratch + "/" + ScratchJpegName("b.png")),
                      Plain(40, QColor(200, 0, 0), "JPEG"));
             scratchFault(OutputStep::WriteAt, EIO)(page, path);
         },
         false, PageRow::Shows::Blank},
    };
}

class PageLoadFaults : public ::testing::TestWithParam<int> {};

TEST_P(PageLoadFaults, FillsThePageAndLosesNothing) {
    const PageRow row = PageRows()[GetParam()];
    Page page;
    const QByteArray folder = QFile::encodeName(page.folder);
    WriteRaw(folder + "/a.bmp", Plain(30, QColor(200, 0, 0), "BMP"));
    WriteRaw(folder + "/c.png", Plain(30, QColor(0, 200, 0), "PNG"));
    row.arrange(page, folder + "/" + row.subject);
    if (!page.skipReason.isEmpty()) GTEST_SKIP() << page.skipReason.toStdString();
    const QByteArray root = QFile::encodeName(page.root.path());
    Snapshot before;
    Walk(root, {}, before);

    PageState state;
    for (auto& canvas : state.thumbCanvases) canvas = std::make_unique<ThumbCanvas>();
    state.currentFolder = page.folder;
    state.scratchFolder = page.scratch;
    state.folderFiles = row.fromListing
                            ? ListFolderImages(page.folder, ListAll, {})
                            : QStringList{"a.bmp", QFile::decodeName(row.subject), "c.png"};
    state.pageCount = 1;
    state.busyCounter = 1;
    RecordingView view;
    LoadPage(state, view);

    EXPECT_EQ(state.busyCounter, 0);
    ASSERT_EQ(view.names, state.folderFiles) << "the whole page, in order";
    const bool onPage = !row.fromListing;
    EXPECT_EQ(state.folderFiles.contains(QFile::decodeName(row.subject)), onPage);
    ASSERT_EQ(view.images.size(), onPage ? 3u : 2u);
    EXPECT_EQ(view.images[0].pixelColor(57, 57), QColor(200, 0, 0)) << "the file before";
    if (!row.noScratch) {
        EXPECT_EQ(view.images.back().pixelColor(57, 57).green(), 200) << "the file after";
    }
    const QColor subject = view.images[1].pixelColor(57, 57);
    if (!onPage) {
        // Nothing of the subject's is shown; the snapshot below proves it untouched.
    } else if (row.subjectShows == PageRow::Shows::Picture) {
        EXPECT_TRUE(subject.alpha() == 255 && subject.blue() > 180 && subject.red() < 40)
            << "the subject's picture: " << subject.name(QColor::HexArgb).toStdString();
    } else if (row.subjectShows == PageRow::Shows::FileAfter) {
        EXPECT_EQ(subject, view.images[2].pixelColor(57, 57)) << "the file it is";
    } else {
        EXPECT_EQ(subject.alpha(), 0) << "a blank thumbnail, nothing else passed off as the "
                                         "subject's: "
                                      << subject.name(QColor::HexArgb).toStdString();
    }
    Snapshot after;
    Walk(root, {}, after);
    if (page.verify) page.verify();
    for (const QByteArray& path : page.external) {
        EXPECT_TRUE(after.count(path)) << "the fault's own entry is left alone: " << path.data();
        after.erase(path);
    }
    EXPECT_EQ(after, before) << "every file as it was, no scratch file left";
}

std::string RowName(const ::testing::TestParamInfo<int>& info) {
    return PageRows()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Rows, PageLoadFaults,
                         ::testing::Range(0, static_cast<int>(PageRows().size())), RowName);

}  // namespace
