// What the operation windows see of the main window (BatchHost).
#include "app/main_window.h"
#include "ui_main_window.h"

bool MainWindow::operatesOnUnchosen() const {
    return ui_->unchosenCheck->isChecked();
}

TargetList MainWindow::collectTargets() const {
    return CollectTargets(operatesOnUnchosen(), state_.currentFolder, ChosenNames());
}

int MainWindow::chosenCount() const {
    return chosen_.count();
}

QString MainWindow::chosenRow(int row) const {
    return chosen_.at(row);
}

// The grid's ticks go with the list, so that what is ticked is always what is chosen.
void MainWindow::clearChosenList() {
    chosen_.Clear();
    ui_->chosenList->clear();
    ui_->chosenList->headerItem()->setText(0, kChosenResetTitle);
    for (int i = 0; i < ui_->thumbList->count(); ++i) {
        setThumbChecked(ui_->thumbList->item(i), false);
    }
}

void MainWindow::fileRenamed(int chosenRow, const QString& oldName, const QString& newName) {
    if (chosenRow >= 0 && chosenRow < chosen_.count()) {
        chosen_.Rename(chosenRow, newName);
        QTreeWidgetItem* row = ui_->chosenList->topLevelItem(chosenRow);
        row->setText(0, newName);
        row->setToolTip(0, newName);
    }
    RenameInFolderFiles(state_, oldName, newName);
    for (int i = 0; i < ui_->thumbList->count(); ++i) {
        QListWidgetItem* item = ui_->thumbList->item(i);
        if (item->text() != oldName) continue;
        // A change of text is not a user's toggle of the tick.
        programSetsChecks_ = true;
        item->setText(newName);
        item->setToolTip(newName);
        programSetsChecks_ = false;
        break;
    }
}
