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
    return ui_->chosenList->topLevelItemCount();
}

QString MainWindow::chosenRow(int row) const {
    const QTreeWidgetItem* item = ui_->chosenList->topLevelItem(row);
    return item != nullptr ? item->text(0) : QString();
}

// The grid's ticks go with the list, so that what is ticked is always what is chosen.
void MainWindow::clearChosenList() {
    ui_->chosenList->clear();
    ui_->chosenList->headerItem()->setText(0, QStringLiteral("名称"));
    for (int i = 0; i < ui_->thumbList->count(); ++i) {
        setThumbChecked(ui_->thumbList->item(i), false);
    }
}

void MainWindow::fileRenamed(int chosenRow, const QString& oldName, const QString& newName) {
    if (QTreeWidgetItem* row = ui_->chosenList->topLevelItem(chosenRow)) row->setText(0, newName);
    RenameInFolderFiles(state_, oldName, newName);
    for (int i = 0; i < ui_->thumbList->count(); ++i) {
        QListWidgetItem* item = ui_->thumbList->item(i);
        if (item->text() != oldName) continue;
        // A change of text is not a user's toggle of the tick.
        programSetsChecks_ = true;
        item->setText(newName);
        programSetsChecks_ = false;
        break;
    }
}
