#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "browser/page_layout.h"
#include "browser/thumb_canvas.h"

// What the browser keeps of the folder on screen. The UI thread owns every field
// except these: busyCounter is read by every window and written by the page load
// (see LoadPage); folderFilesLock guards folderFiles while a load may read it
// (the UI thread holds it to change folderFiles during a load, the loader holds
// it to read the page's names); thumbCanvases are written by the loader thread
// between emptying the grid and filling it, when nothing on screen shows them.
struct PageState {
    // 0: no page load; 1: a load started or preparing; 2 to 11: 1 plus the
    // number of thumbnail workers that have finished.
    std::atomic<int> busyCounter{0};
    QString currentFolder;  // no trailing "/" except the root "/"; empty until opened
    int currentPage = 0;    // 0-based page asked for
    int pageCount = 0;
    int loadedPage = 0;  // 0-based page whose load was started last
    int pageStart = 0;   // currentPage * kPageSize
    std::thread loaderThread;
    std::vector<QImage> thumbImageList;  // the images of the page on screen
    QStringList folderFiles;             // bare names of currentFolder, listing order
    std::mutex folderFilesLock;
    std::array<std::unique_ptr<ThumbCanvas>, browser::kPageSize> thumbCanvases;
    // Where scratch pictures go: the "temp" folder beside the program, or one
    // under the user's cache folder when that cannot be made.
    QString scratchFolder;
};

// Replaces the first entry of folderFiles that equals oldName (byte for byte)
// by newName, under folderFilesLock; nothing changes when none does. Safe while
// a page load runs.
void RenameInFolderFiles(PageState& state, const QString& oldName, const QString& newName);
