// Click-to-window benchmark: milliseconds from a click on "更名" (the rename window) or on
// "另存" (the folder browser) to the first paint of the window it opens, while a page of 20 large
// PNG files loads. The click arrives from another thread, as input from the window system does,
// so the time includes the window thread's wait for a processor.
//
// Usage: varnel-bench-click-to-window [PHOTO_FOLDER] [ROUNDS]
// PHOTO_FOLDER defaults to ../shared/benchdata/photos beside the source tree; without 20
// photographs there, the PNG files are drawn (4000 × 3000 pixels of noise and gradients).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/wait_pumping.h"
#include "converter/converter.h"
#include "ui_main_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A picture that compresses about as badly as a photograph.
QImage DrawnPicture(int seed) {
    QImage picture(4000, 3000, QImage::Format_RGB888);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const int noise = static_cast<int>(random.bounded(48));
            row[3 * x] = static_cast<uchar>((x / 16 + noise) & 0xff);
            row[3 * x + 1] = static_cast<uchar>((y / 12 + noise) & 0xff);
            row[3 * x + 2] = static_cast<uchar>(((x + y) / 20 + seed * 7) & 0xff);
        }
    }
    return picture;
}

// Fills folder with 20 PNG files: the first 20 photographs of photos converted, else drawn ones.
void MakePngPage(const QString& photos, const QString& folder) {
    QStringList names =
        QDir(photos).entryList({"*.jpg", "*.JPG", "*.jpeg"}, QDir::Files, QDir::Name);
    for (int i = 0; i < 20; ++i) {
        const QString png =
            QDir(folder).filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QChar('0')));
        if (names.size() >= 20) {
            varnel::ConvertToPng(QDir(photos).filePath(names[i]).toStdString(), png.toStdString(),
                                 24);
        } else {
            DrawnPicture(i).save(png, "PNG", 50);
        }
    }
}

// Notes the first paint of a window other than the main window, then closes that window.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QWidget* main) : main_(main) {}
    std::atomic<bool> seen{false};
    Clock::time_point at;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Paint || widget == nullptr || seen) return false;
        QWidget* window = widget->window();
        if (window == main_) return false;
        at = Clock::now();
        seen = true;
        QTimer::singleShot(0, window, [window] { window->close(); });
        return false;
    }

  private:
    QWidget* main_;
};

// One round: opens the folder, lets the load run for a moment, clicks button from another
// thread and returns the time to the first paint of the window it opens (-1: none during the
// load), after the load has ended.
double TimeClick(MainWindow& window, AppState& state, const QString& folder, QPushButton* button) {
    window.form().folderEdit->setText(folder);
    window.OpenFolder();
    WaitPumping(300'000);  // the workers are all busy by now
    FirstPaint paint(&window);
    qApp->installEventFilter(&paint);
    const bool loading = state.busyCounter.load() != 0;
    const Clock::time_point clicked = Clock::now();
    std::thread input(
        [button] { QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection); });
    input.join();
    while (!paint.seen) WaitPumping(1000);
    qApp->removeEventFilter(&paint);
    while (state.busyCounter.load() != 0) WaitPumping(10'000);
    QCoreApplication::processEvents();
    return loading ? MsBetween(clicked, paint.at) : -1;
}

void Report(const char* what, std::vector<double> times) {
    std::printf("  %-34s", what);
    for (double t : times) std::printf(" %8.1f", t);
    std::sort(times.begin(), times.end());
    std::printf("   median %8.1f ms\n", times[times.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString photos = argc > 1
                               ? QString::fromLocal8Bit(argv[1])
                               : QStringLiteral(VARNEL_SOURCE_DIR "/../shared/benchdata/photos");
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir pngDir;
    MakePngPage(photos, pngDir.path());

    AppState state;
    MainWindow window(state);
    window.show();
    // "另存" acts on every listed file, so it goes straight to the folder browser.
    window.form().unchosenCheck->setChecked(true);
    std::printf("click to window during a load of 20 PNG files, %d rounds, %u processors\n", rounds,
                std::thread::hardware_concurrency());
    const struct {
        const char* what;
        QPushButton* button;
    } clicks[] = {{"更名 -> rename window", window.form().renameButton},
                  {"另存 -> folder browser", window.form().saveAsButton}};
    for (const auto& click : clicks) {
        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            times.push_back(TimeClick(window, state, pngDir.path(), click.button));
        }
        Report(click.what, times);
    }
    return 0;
}
