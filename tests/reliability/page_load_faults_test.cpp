// The thumbnail page load meeting faults: a page of three files whose middle
// one is missing, a folder, empty, damaged, claims a huge size, has an awkward
// or non-UTF-8 name, or whose scratch JPEG cannot be written (a full scratch
// disk, the scratch folder gone). Every row must fill the whole page in order
// (the other files' thumbnails drawn), end the load (busyCounter back at 0),
// leave every file on disk as it was and no scratch file behind.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "browser/page_loader.h"
#include "snapshot.h"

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

struct Page {
    TestFolder root;
    QString folder = root.mkdir("pictures");
    QString scratch = root.mkdir("temp");
    QString skipReason;
    bool mounted = false;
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
         }},
        {"NameWithSpaces", "b  c .png", picture("PNG")},
        {"NameWithNewline", "b\nc.png", picture("PNG")},
        {"NameWithLeadingDash", "-rf b.png", picture("PNG")},
        {"ChineseName", "图片 二.png", picture("PNG")},
        {"NameOf255BytesPng", QByteArray(251, 'n') + ".png", picture("PNG")},
        {"NameOf255BytesJpeg", QByteArray(251, 'n') + ".jpg", picture("JPEG")},
        {"NameNotUtf8", "\xcd\xbc\xc6\xac.png", picture("PNG")},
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
    state.folderFiles = {"a.bmp", QFile::decodeName(row.subject), "c.png"};
    state.pageCount = 1;
    state.busyCounter = 1;
    RecordingView view;
    LoadPage(state, view);

    EXPECT_EQ(state.busyCounter, 0);
    ASSERT_EQ(view.names, state.folderFiles) << "the whole page, in order";
    ASSERT_EQ(view.images.size(), 3u);
    EXPECT_EQ(view.images[0].pixelColor(57, 57), QColor(200, 0, 0)) << "the file before";
    if (!row.noScratch) {
        EXPECT_EQ(view.images[2].pixelColor(57, 57).green(), 200) << "the file after";
    }
    Snapshot after;
    Walk(root, {}, after);
    EXPECT_EQ(after, before) << "every file as it was, no scratch file left";
}

std::string RowName(const ::testing::TestParamInfo<int>& info) {
    return PageRows()[info.param].name;
}

INSTANTIATE_TEST_SUITE_P(Rows, PageLoadFaults,
                         ::testing::Range(0, static_cast<int>(PageRows().size())), RowName);

}  // namespace
