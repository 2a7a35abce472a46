// A folder of 20,000 pictures in the real window: hard links of one tiny JPEG
// and a few of every other kind. The first page must show, the page keys must
// turn page after page and reach the last page, and the last pages must show
// the listing's last pictures, drawn. The listing, first-page and page-turn
// times are printed, not judged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "../support/qt_print.h"
#include "../support/temp_dir.h"
#include "app/main_window.h"
#include "app/wait_pumping.h"
#include "browser/folder_listing.h"
#include "browser/page_loader.h"
#include "picture_files.h"
#include "support/scripted_dialogs.h"
#include "ui_main_window.h"
#include "watchdog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPictures = 20000;
constexpr int kOthersEach = 25;   // GIF, BMP, PNG and TIFF pictures each
constexpr int kDefaultWalk = 20;  // page turns by key before the jump

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Makes the folder; gives the names in listing order (JPEG, GIF, BMP, PNG, TIFF).
QStringList MakeFolder(const TestFolder& root, const QString& folder) {
    QStringList names;
    const auto add = [&](PictureKind kind, int count, const QString& pattern) {
        const QString ext = QLatin1String(ExtensionOf(kind));
        const QString model = root.file(QStringLiteral("model.") + ext);
        if (!WritePicture(model, kind, 12, 10, static_cast<int>(kind))) return false;
        const QByteArray from = QFile::encodeName(model);
        for (int i = 0; i < count; ++i) {
            const QString name = pattern.arg(i, 5, 10, QLatin1Char('0')) + u'.' + ext;
            const QString path = folder + u'/' + name;
            if (::link(from.constData(), QFile::encodeName(path).constData()) != 0 &&
                !QFile::copy(model, path)) {
                return false;
            }
            names << name;
        }
        return true;
    };
    const int jpegs = kPictures - 4 * kOthersEach;
    if (!add(PictureKind::Jpg, jpegs, QStringLiteral("p%1")) ||
        !add(PictureKind::Gif, kOthersEach, QStringLiteral("q%1")) ||
        !add(PictureKind::Bmp, kOthersEach, QStringLiteral("q%1")) ||
        !add(PictureKind::Png, kOthersEach, QStringLiteral("q%1")) ||
        !add(PictureKind::Tif, kOthersEach, QStringLiteral("q%1"))) {
        return {};
    }
    return names;
}

// Whether the grid image shows a picture: the canvas's background (the top-left
// colour) turns transparent, so a drawn picture leaves opaque pixels.
bool Drawn(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) return true;
        }
    }
    return false;
}

TEST(BigFolderTest, TwentyThousandPicturesFirstAndLastPage) {
    platform::ScriptedDialogs dialogs;
    platform::ScopedDialogs installed{dialogs};
    TestFolder root;
    const QString folder = root.mkdir(QStringLiteral("many"));
    const QStringList names = MakeFolder(root, folder);
    ASSERT_EQ(names.size(), kPictures);

    auto listingStart = Clock::now();
    const QStringList listed = ListFolderImages(folder, ListAll, {});
    const double listingMs = MsSince(listingStart);
    ASSERT_EQ(listed, names);

    AppState state;
    MainWindow window(state);
    Ui::MainWindow& ui = window.form();
    window.show();
    QApplication::setActiveWindow(&window);
    Watchdog watchdog(std::chrono::seconds(60), "the 20,000-picture folder");
    const auto waitIdle = [&] {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while ((state.busyCounter.load() != 0 || !ui.pageDownButton->isEnabled()) &&
               Clock::now() < deadline) {
            WaitPumping(200);
        }
        ASSERT_EQ(state.busyCounter.load(), 0) << "page load did not end";
    };
    const auto checkPage = [&](int page) {
        const QStringList expected = names.mid(page * 20, 20);
        ASSERT_EQ(ui.pageLabel->text(), PageLabelText(page, 1000));
        ASSERT_EQ(ui.thumbList->count(), expected.size());
        ASSERT_EQ(state.thumbImageList.size(), static_cast<size_t>(expected.size()));
        for (int i = 0; i < ui.thumbList->count(); ++i) {
            EXPECT_EQ(ui.thumbList->item(i)->text(), expected[i]);
            EXPECT_TRUE(Drawn(state.thumbImageList[i])) << expected[i].toStdString();
        }
    };

    const auto openStart = Clock::now();
    ui.folderEdit->setText(folder);
    QTest::keyClick(ui.folderEdit, Qt::Key_Return);  // lists the folder, starts the load
    const double openMs = MsSince(openStart);
    waitIdle();
    const double firstPageMs = MsSince(openStart);
    ASSERT_EQ(state.pageCount, 1000);
    checkPage(0);

    // The page keys, one turn after another: all the way to the last page when
    // VARNEL_SOAK_TURNS asks for 999 turns or more, else that many turns, a jump
    // to the page before the last (as a page number typed in would do; the window
    // has no such box) and the key to the last page.
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("VARNEL_SOAK_TURNS", &ok);
    const int walk = std::min(ok && asked > 0 ? asked : kDefaultWalk, 999);
    static constexpr Qt::Key kDown[] = {Qt::Key_S, Qt::Key_Down};
    const auto turnDown = [&](int page) {
        QTest::keyClick(ui.thumbList, kDown[page % 2]);
        ASSERT_EQ(state.currentPage, page);
        waitIdle();
        watchdog.Beat("page " + std::to_string(page));
    };
    const auto pagingStart = Clock::now();
    for (int page = 1; page <= walk; ++page) {
        turnDown(page);
        if (HasFatalFailure()) return;
    }
    const double pagingMs = MsSince(pagingStart);
    if (walk < 999) {
        state.currentPage = state.loadedPage = 998;
        turnDown(999);
    }
    checkPage(999);
    QTest::keyClick(ui.thumbList, Qt::Key_S);
    EXPECT_EQ(state.busyCounter.load(), 0) << "no page after the last";
    QTest::keyClick(ui.thumbList, Qt::Key_W);
    waitIdle();
    checkPage(998);

    std::printf(
        "20,000 pictures: listing %.1f ms; Enter to load started %.1f ms; first page "
        "shown %.1f ms after Enter; %d page turns %.0f ms (%.2f ms a turn)\n",
        listingMs, openMs, firstPageMs, walk, pagingMs, pagingMs / std::max(walk, 1));
}

}  // namespace
