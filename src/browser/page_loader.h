#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "browser/page_state.h"
#include "browser/thumb_canvas.h"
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

// One page load as a value: everything the workers need, copied when the load starts, so
// nothing they read can change under them.
struct PageLoad {
    QString folder;
    QStringList names;  // the page's names, in page order (at most kPageSize)
    QString scratchFolder;
};

// Renders one file of a page into a canvas of its own. May throw; RenderPage turns that into a
// blank slot.
using SlotRenderer = std::function<ThumbCanvas(const PageLoad& load, const QString& name)>;

// The canvas for name: ReadThumbnailBytes's bytes, rendered.
ThumbCanvas RenderSlot(const PageLoad& load, const QString& name);

// Renders every name of load: kPageWorkers threads claim the page's positions in turn and
// render each one once memory admits its picture (ThumbnailWorkingBytes), so a page of large
// pictures waits rather than exhausting memory; a picture estimated above all the memory the
// process could have (varnel::MemoryCeiling) is not rendered. Returns one canvas per name, in page
// order; a position whose file cannot be read, whose rendering throws or that no worker reached
// (none could be started) is a cleared canvas. workerEnded is called once per worker, when it has
// rendered its last position, or at once for one that could not be started. Every worker has
// been joined when it returns.
std::vector<ThumbCanvas> RenderPage(
    const PageLoad& load, const varnel::ThreadStarter& startThread, varnel::MemoryBudget& memory,
    const std::function<void()>& workerEnded = [] {}, const SlotRenderer& render = RenderSlot);

// Loads page state.currentPage (starting at state.pageStart): takes the page's names from
// folderFiles once, under folderFilesLock, renders them with RenderPage, keeps the result in
// state.thumbCanvases and fills the view in one piece. FillPage gets the names as they were
// then (the window takes a rename made since from folderFiles when it fills the grid).
// busyCounter follows the load's life: 1 while it prepares, 1 plus the number of workers that
// have ended while it renders (11 once all have), 0 when the view is filled. Runs on the loader
// thread.
void LoadPage(PageState& state, PageView& view,
              const varnel::ThreadStarter& startThread = varnel::StartThread,
              varnel::MemoryBudget& memory = varnel::MemoryBudget::System());

// The working memory rendering file name of folder is estimated to take: the
// decoded picture and a copy of its size (the converter's picture and scratch
// JPEG, or the decoded picture and its reduction).
std::uint64_t ThumbnailWorkingBytes(const QString& folder, const QString& name);
