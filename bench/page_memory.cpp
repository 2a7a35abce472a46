// Page-load memory: opens a folder in the main window, loads its first page and prints the
// window's resident memory before, at the peak of the load and after it, with the load's time.
// Run it under a memory cgroup to see what a container would see.
//
// Usage: varnel-bench-page-memory FOLDER
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/main_window.h"
#include "app/wait_pumping.h"
#include "ui_main_window.h"

namespace {

long long StatusKib(const char* field) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> status(std::fopen("/proc/self/status", "r"),
                                                           &std::fclose);
    char line[256];
    const std::size_t length = std::strlen(field);
    while (status && std::fgets(line, sizeof line, status.get()) != nullptr) {
        long long kib = 0;
        if (std::strncmp(line, field, length) == 0 &&
            std::sscanf(line + length, ": %lld kB", &kib) == 1) {
            return kib;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: varnel-bench-page-memory FOLDER\n", stderr);
        return 2;
    }
    AppState state;
    MainWindow window(state);
    window.show();
    QCoreApplication::processEvents();
    std::FILE* reset = std::fopen("/proc/self/clear_refs", "w");
    if (reset != nullptr) {
        std::fputs("5", reset);
        std::fclose(reset);
    }
    const long long before = StatusKib("VmRSS");
    window.form().folderEdit->setText(QString::fromLocal8Bit(argv[1]));
    const auto start = std::chrono::steady_clock::now();
    window.OpenFolder();
    while (state.busyCounter.load() != 0) WaitPumping(200);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QCoreApplication::processEvents();
    std::printf("page 1 of %s: %.1f s; resident before %lld KiB, peak %lld KiB, after %lld KiB\n",
                argv[1], seconds, before, StatusKib("VmHWM"), StatusKib("VmRSS"));
    return 0;
}
