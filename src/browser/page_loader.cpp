/*
 * Loads one page of thumbnails: the calling thread prepares and publishes, worker threads render.
 * LoadPage copies the page's names into a PageLoad under the lock, and RenderPage lets workers
 * claim positions from a shared atomic counter, each asking the memory budget before it renders.
 * Only after the joins are the canvases turned into grid images, moved into the page state and
 * handed to the view in one call. The busy counter follows the load and is back at 0 before the
 * view finishes.
 */
#include "browser/page_loader.h"

#include <QColor>
#include <QFile>
#include <array>
#include <atomic>
#include <system_error>

#include "browser/page_layout.h"
#include "browser/thumbnail_source.h"
#include "converter/freed_memory.h"
#include "converter/picture_size.h"
#include "core/qt_text.h"

QString PageLabelText(int currentPage, int pageCount) {
    return QStringLiteral("当前页：%1 / %2").arg(currentPage + 1).arg(pageCount);
}

QString LoadingStatusText(int currentPage, int pageItemCount) {
    return QStringLiteral("...正在载入第%1页%2张图片...").arg(currentPage + 1).arg(pageItemCount);
}

QImage WithTopLeftTransparent(const QImage& rendered) {
    QImage image = rendered.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return image;
    // Read before the loop, which overwrites this very pixel. A picture that covers the corner
    // supplies the key itself, so its own pixels of exactly that colour turn transparent too.
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] == key) row[x] = qRgba(0, 0, 0, 0);
        }
    }
    return image;
}

std::uint64_t ThumbnailWorkingBytes(const QString& folder, const QString& name) {
    return varnel::PictureWorkingBytes(
        QFile::encodeName(core::JoinPath(folder, name)).toStdString(), 2);
}

ThumbCanvas RenderSlot(const PageLoad& load, const QString& name) {
    ThumbCanvas canvas;
    canvas.setPicture(ReadThumbnailBytes(load.folder, name, load.scratchFolder));
    return canvas;
}

std::vector<ThumbCanvas> RenderPage(const PageLoad& load, const varnel::ThreadStarter& startThread,
                                    varnel::MemoryBudget& memory,
                                    const std::function<void()>& workerEnded,
                                    const SlotRenderer& render) {
    const int count = static_cast<int>(load.names.size());
    // Blank until rendered. Each position is written by the one worker that claimed it, and read
    // only after every worker has been joined.
    std::vector<ThumbCanvas> canvases(static_cast<std::size_t>(count));
    std::atomic<int> nextSlot{0};
    // A picture estimated above all the memory the window could ever have keeps its blank slot
    // at once: rendered alone it could still exhaust the system.
    const std::uint64_t ceiling = varnel::MemoryCeiling("");
    const auto work = [&] {
        // The atomic increment gives each position to one worker. With 3 names, claims 0 to 2
        // render and any claim of 3 or more ends its worker's loop.
        for (int n = nextSlot++; n < count; n = nextSlot++) {
            const QString& name = load.names.at(n);
            // An exception leaving a thread's function would end the process, so it is caught per
            // position and the worker goes on to the next one.
            try {
                const std::uint64_t bytes = ThumbnailWorkingBytes(load.folder, name);
                if (bytes > ceiling) continue;
                // Lives until the try block ends, so the admission spans the whole rendering, even
                // one that throws.
                const varnel::MemoryBudget::Admission admitted = memory.Admit(bytes);
                canvases[static_cast<std::size_t>(n)] = render(load, name);
            } catch (...) {
                // The position keeps the blank canvas it started with.
            }
        }
        workerEnded();
    };
    std::array<std::thread, browser::kPageWorkers> workers;
    for (auto& worker : workers) {
        try {
            worker = startThread(work);
        } catch (const std::system_error&) {
            workerEnded();  // a worker that never ran has finished
        }
    }
    // The workers use this function's locals by reference, so none may outlive the call. An entry
    // whose start failed is not joinable.
    for (auto& worker : workers) {
        if (worker.joinable()) worker.join();
    }
    varnel::ReturnFreedMemory();
    return canvases;
}

void LoadPage(PageState& state, PageView& view, const varnel::ThreadStarter& startThread,
              varnel::MemoryBudget& memory) {
    view.BeginLoad(PageLabelText(state.currentPage, state.pageCount));
    PageLoad load{state.currentFolder, {}, state.scratchFolder};
    {
        std::lock_guard guard(state.folderFilesLock);
        // The last page may be short: with 45 files and pageStart 40, mid gives 5 names.
        load.names = state.folderFiles.mid(state.pageStart, browser::kPageSize);
    }
    view.ShowStatus(LoadingStatusText(state.currentPage, static_cast<int>(load.names.size())));

    state.busyCounter = 1;
    std::vector<ThumbCanvas> canvases =
        RenderPage(load, startThread, memory, [&state] { ++state.busyCounter; });
    view.HideStatus();

    std::vector<QImage> images;
    for (std::size_t j = 0; j < canvases.size(); ++j) {
        // The grid image is made first because the next line moves the canvas away.
        images.push_back(WithTopLeftTransparent(canvases[j].rendered()));
        *state.thumbCanvases[j] = std::move(canvases[j]);
    }
    view.FillPage(std::move(images), std::move(load.names));
    // Cleared before Finish re-enables the buttons; a store made afterwards could wipe the counter
    // of a newly started load.
    state.busyCounter = 0;
    view.Finish();
}
