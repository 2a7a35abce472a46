#pragma once

#include <QDir>
#include <QStringList>
#include <QWidget>

#include "browser/batch_host.h"
#include "browser/targets.h"
#include "support/temp_dir.h"

// A stand-in for the main window: the chosen list, the folder's files and the
// grid items on screen as plain lists, targets by the real rule, a scratch
// folder of its own on disk, and a log of what the operations read and changed,
// in order.
class TestHost final : public BatchHost {
  public:
    QWidget window;
    bool unchosen = false;
    QString folder;
    QStringList chosen;
    QStringList folderFiles;
    QStringList gridItems;
    QStringList log;
    QString widthText;
    QString heightText;
    int collectCalls = 0;

    QWidget* hostWindow() override { return &window; }
    bool operatesOnUnchosen() const override { return unchosen; }
    QString currentFolder() const override { return folder; }
    QString scratchFolder() const override { return scratch_.path(); }
    TargetList collectTargets() const override {
        ++const_cast<TestHost*>(this)->collectCalls;
        return CollectTargets(unchosen, folder, chosen);
    }
    int chosenCount() const override { return static_cast<int>(chosen.size()); }
    QString chosenRow(int row) const override {
        const_cast<TestHost*>(this)->log << QStringLiteral("read %1").arg(row);
        return chosen.value(row);
    }
    void clearChosenList() override {
        chosen.clear();
        log << QStringLiteral("clear");
    }
    void fileRenamed(int row, const QString& oldName, const QString& newName) override {
        log << QStringLiteral("renamed %1 %2 %3").arg(row).arg(oldName, newName);
        if (row >= 0 && row < chosen.size()) chosen[row] = newName;
        if (const qsizetype at = folderFiles.indexOf(oldName); at >= 0) folderFiles[at] = newName;
        if (const qsizetype at = gridItems.indexOf(oldName); at >= 0) gridItems[at] = newName;
    }
    QString& savedWidthText() override { return widthText; }
    QString& savedHeightText() override { return heightText; }

    // What is left in the scratch folder, hidden entries included.
    QStringList scratchLeftovers() const {
        return QDir(scratch_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

  private:
    TestFolder scratch_;
};
