// Page-load benchmark: milliseconds from OpenFolder to the end of the load
// (busyCounter back at 0) for a page of 20 real photographs, and for the same
// pictures as PNG files; then, for comparison, the same JPEG page rendered by ten
// threads that decode every picture at full size before shrinking it.
//
// Usage: varnel-bench-page-load [PHOTO_FOLDER] [ROUNDS]
// PHOTO_FOLDER defaults to ../shared/benchdata/photos beside the source tree.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/wait_pumping.h"
#include "browser/thumb_canvas.h"
#include "converter/converter.h"
#include "ui_main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times one load of folder. The wait ends as soon as busyCounter reads 0, so it relies on
// OpenFolder having counted its work before it returns.
double TimePageLoad(MainWindow& window, AppState& state, const QString& folder) {
    window.form().folderEdit->setText(folder);
    const auto start = Clock::now();
    window.OpenFolder();
    while (state.busyCounter.load() != 0) WaitPumping(200);
    // Taken before the remaining events are processed: they stay out of this round's time, and
    // handling them here keeps them out of the next round's.
    const double ms = MsSince(start);
    QCoreApplication::processEvents();
    return ms;
}

// The thumbnail made the slow way: full-size decode, then shrink and centre.
QImage RenderAtFullSize(const QByteArray& bytes) {
    QImage canvas(ThumbCanvas::kSide, ThumbCanvas::kSide, QImage::Format_RGB32);
    canvas.fill(ThumbCanvas::kBackground);
    const QImage full = QImage::fromData(bytes);
    // Bytes that do not decode give the plain background instead of a picture.
    if (full.isNull()) return canvas;
    const QSize size = ThumbnailSize(full.size());
    const QImage small = full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Half of the spare space goes before the picture: a height of 86 starts at (115 - 86) / 2 =
    // 14. The painter is a temporary, so painting has ended before canvas is returned.
    QPainter(&canvas).drawImage((115 - size.width()) / 2, (115 - size.height()) / 2, small);
    return canvas;
}

// The time covers starting the threads, reading the files, rendering and joining.
double TimeFullSizePage(const QStringList& paths) {
    std::vector<QByteArray> bytes;
    const auto start = Clock::now();
    std::atomic<int> next{0};
    // Given its full size before the threads start, so each writes its own elements without a lock
    // and nothing is reallocated.
    std::vector<QImage> out(paths.size());
    std::vector<std::thread> workers;
    for (int t = 0; t < 10; ++t) {
        workers.emplace_back([&] {
            // The atomic increment gives every index to exactly one thread, so a slow picture does
            // not hold up the others. A thread stops at its first index past the end.
            for (int i = next++; i < paths.size(); i = next++) {
                QFile file(paths[i]);
                file.open(QIODevice::ReadOnly);
                out[i] = RenderAtFullSize(file.readAll());
            }
        });
    }
    // The threads use next, out and paths by reference, so they must finish before this function
    // returns.
    for (auto& w : workers) w.join();
    return MsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to precede QApplication, which picks the platform plugin when constructed. A value
    // already set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString photos = argc > 1
                               ? QString::fromLocal8Bit(argv[1])
                               : QStringLiteral(VARNEL_SOURCE_DIR "/../shared/benchdata/photos");
    // atoi gives 0 for text that is no number, and max turns that into one round.
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QStringList names =
        QDir(photos).entryList({"*.jpg", "*.JPG", "*.jpeg"}, QDir::Files, QDir::Name);
    // Too few photographs counts as a skip, not an error, so the exit code is 0.
    if (names.size() < 20) {
        std::printf("skipped: fewer than 20 photographs in %s\n", qPrintable(photos));
        return 0;
    }
    names = names.mid(0, 20);

    QTemporaryDir jpegDir, pngDir;
    QStringList jpegPaths;
    for (const QString& name : names) {
        const QString path = jpegDir.filePath(name);
        // Links stand in for copies, so the page holds exactly the chosen 20 files without
        // touching the photo folder.
        QFile::link(QDir(photos).filePath(name), path);
        jpegPaths << path;
        const QString png = pngDir.filePath(QFileInfo(name).completeBaseName() + ".png");
        // All conversion is done before the first measurement, so it is in none of the times.
        varnel::ConvertToPng(path.toStdString(), png.toStdString(), 24);
    }

    // Declared before the window that is built on it, and therefore destroyed after it.
    AppState state;
    MainWindow window(state);
    window.show();
    std::printf("page of 20 photographs from %s, %d rounds\n", qPrintable(photos), rounds);
    for (int r = 0; r < rounds; ++r) {
        std::printf("  JPEG page load:                 %8.1f ms\n",
                    TimePageLoad(window, state, jpegDir.path()));
    }
    for (int r = 0; r < rounds; ++r) {
        std::printf("  PNG page load:                  %8.1f ms\n",
                    TimePageLoad(window, state, pngDir.path()));
    }
    for (int r = 0; r < rounds; ++r) {
        std::printf("  JPEG page, full-size decoding:  %8.1f ms\n", TimeFullSizePage(jpegPaths));
    }
    return 0;
}
