#pragma once

#include <QRect>
#include <QString>

#include "browser/targets.h"

class QWidget;

// What the windows of the batch operations (rename, conversions, copy, move,
// delete, about) need of the main window, and the results they hand back. The
// main window implements it; the operation windows see nothing else of it.
class BatchHost {
  public:
    virtual ~BatchHost() = default;

    // The main window: owner of the operation's dialogs and windows.
    virtual QWidget* hostWindow() = 0;
    // Whether "操作未选文件" is ticked.
    virtual bool operatesOnUnchosen() const = 0;
    // The folder being browsed (no trailing "/" except the root); empty until
    // a folder was opened.
    virtual QString currentFolder() const = 0;
    // The scratch folder for the program's own temporary pictures.
    virtual QString scratchFolder() const = 0;
    // The operation targets for the current choice (CollectTargets).
    virtual TargetList collectTargets() const = 0;
    // The number of rows of chosenList, and the text of row `row` (0-based;
    // empty outside the list).
    virtual int chosenCount() const = 0;
    virtual QString chosenRow(int row) const = 0;

    // Empties chosenList, sets its column title back to "名称" and unticks every
    // thumbnail on screen: no thumbnail stays ticked that is not chosen.
    virtual void clearChosenList() = 0;
    // A file of the browsed folder was renamed on disk from oldName to newName:
    // row chosenRow of chosenList (0-based; -1 for none) takes the new name, as
    // do the first equal entry of folderFiles and the first equal item of the
    // grid on screen (its picture and tick stay).
    virtual void fileRenamed(int chosenRow, const QString& oldName, const QString& newName) = 0;

    // The size window's last accepted width and height texts; they live as
    // long as the program runs.
    virtual QString& savedWidthText() = 0;
    virtual QString& savedHeightText() = 0;
};
