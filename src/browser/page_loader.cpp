#include "browser/page_loader.h"

#include <QColor>
#include <QFile>
#include <system_error>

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

void ThumbnailWorker(PageState& state, const QStringList& pageNames, varnel::MemoryBudget& memory) {
    for (;;) {
        if (state.nextItemIndex.load() >= state.pageItemCount) break;
        int n = 0;
        {
            std::lock_guard guard(*state.loaderLock);
            n = ++state.nextItemIndex;
        }
        if (n > state.pageItemCount) break;
        const QString& name = pageNames.at(n - 1);
        const varnel::MemoryBudget::Admission admitted =
            memory.Admit(ThumbnailWorkingBytes(state.currentFolder, name));
        state.thumbCanvases[n - 1]->setPicture(
            ReadThumbnailBytes(state.currentFolder, name, state.scratchFolder));
    }
    std::lock_guard guard(*state.loaderLock);
    ++state.busyCounter;
}

void LoadPage(PageState& state, PageView& view, const varnel::ThreadStarter& startThread,
              varnel::MemoryBudget& memory) {
    view.BeginLoad(PageLabelText(state.currentPage, state.pageCount));
    QStringList pageNames;
    {
        std::lock_guard guard(state.folderFilesLock);
        pageNames = state.folderFiles.mid(state.pageStart, 20);
    }
    state.pageItemCount = static_cast<int>(pageNames.size());
    view.ShowStatus(LoadingStatusText(state.currentPage, state.pageItemCount));

    // The page's canvases show only what this load draws: a position no worker reaches (none
    // could be started) stays blank rather than keeping the previous page's picture.
    for (int j = 0; j < state.pageItemCount; ++j) state.thumbCanvases[j]->clear();
    state.busyCounter = 1;
    state.nextItemIndex = 0;
    state.loaderLock.emplace();
    for (auto& worker : state.workerThreads) {
        try {
            worker = startThread(
                [&state, &pageNames, &memory] { ThumbnailWorker(state, pageNames, memory); });
        } catch (const std::system_error&) {
            std::lock_guard guard(*state.loaderLock);
            ++state.busyCounter;  // a worker that never ran has finished
        }
    }
    // Every worker adds 1 when it ends, so joining them all brings the count to 11.
    for (auto& worker : state.workerThreads) {
        if (worker.joinable()) worker.join();
    }
    state.loaderLock.reset();
    varnel::ReturnFreedMemory();
    view.HideStatus();

    std::vector<QImage> images;
    for (qsizetype j = 0; j < pageNames.size(); ++j) {
        images.push_back(WithTopLeftTransparent(state.thumbCanvases[j]->rendered()));
    }
    view.FillPage(std::move(images), pageNames);
    state.busyCounter = 0;
    view.Finish();
}
