#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "browser/page_state.h"
#include "converter/memory_budget.h"
#include "converter/thread_start.h"

// The controls a page load changes. LoadPage calls these on the loader thread;
// the window's implementation carries each out on the UI thread and returns when
// it is done (Finish excepted, which need not wait).
class PageView {
  public:
    virtual ~PageView() = default;
    // Disables the page and folder buttons, shows pageLabelText, empties the
    // image list and the grid.
    virtual void BeginLoad(const QString& pageLabelText) = 0;
    virtual void ShowStatus(const QString& text) = 0;
    virtual void HideStatus() = 0;
    // Appends one grid item per name with its image (same index), ticking those
    // whose name is chosen. Setting these ticks is not a user's toggle.
    virtual void FillPage(std::vector<QImage> images, QStringList names) = 0;
    // Re-enables the buttons and gives the focus to the page label. Called after
    // busyCounter is back at 0; it must not wait for the UI thread.
    virtual void Finish() = 0;
};

// The page label text: "当前页：" + (currentPage + 1) + " / " + pageCount.
QString PageLabelText(int currentPage, int pageCount);
// The status text: "...正在载入第" + (currentPage + 1) + "页" + count + "张图片...".
QString LoadingStatusText(int currentPage, int pageItemCount);

// The grid image of a rendered canvas: pixels of the top-left pixel's colour become
// transparent, the rest stay opaque.
QImage WithTopLeftTransparent(const QImage& rendered);

// Loads page state.currentPage (starting at state.pageStart): ten ThumbnailWorker
// threads render the page's files into state.thumbCanvases, then the view is filled.
// busyCounter runs 1 -> 11 (each worker adds 1 under loaderLock when it ends) and is
// 0 when the view is filled. A worker that cannot be started counts as ended at
// once. The page's names are read from folderFiles once, under folderFilesLock;
// FillPage gets them as they were then (the window takes a rename made since
// from folderFiles when it fills the grid). A file is rendered only once memory
// admits its picture (ThumbnailWorkingBytes), so a page of large pictures waits
// rather than exhausting memory. Runs on the loader thread; the workers are
// joined before it returns.
void LoadPage(PageState& state, PageView& view,
              const varnel::ThreadStarter& startThread = varnel::StartThread,
              varnel::MemoryBudget& memory = varnel::MemoryBudget::System());

// The body of one worker: claims page positions under loaderLock until none is
// left, rendering each position's file (pageNames, in page order) into its canvas
// once memory admits it.
void ThumbnailWorker(PageState& state, const QStringList& pageNames, varnel::MemoryBudget& memory);

// The working memory rendering file name of folder is estimated to take: the
// decoded picture and a copy of its size (the converter's picture and scratch
// JPEG, or the decoded picture and its reduction).
std::uint64_t ThumbnailWorkingBytes(const QString& folder, const QString& name);
