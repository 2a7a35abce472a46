// The list of chosen files and the check boxes of the thumbnail grid.
#include <QMenu>
#include <QMouseEvent>

#include "app/main_window.h"
#include "platform/dialogs.h"
#include "ui_main_window.h"

namespace {

QString ChosenTitle(int count) {
    return QStringLiteral("名称 (%1)").arg(count);
}

}  // namespace

QStringList MainWindow::ChosenNames() const {
    QStringList names;
    const int rows = ui_->chosenList->topLevelItemCount();
    for (int i = 0; i < rows; ++i) names.append(ui_->chosenList->topLevelItem(i)->text(0));
    return names;
}

// Keeps this list free of duplicates: ticking a listed name returns early, and unticking an absent
// one removes nothing. Names are compared with case, so "a.jpg" and "A.jpg" get separate rows.
void MainWindow::UpdateChosenList(const QString& name, bool ticked) {
    if (name.isEmpty()) return;
    QTreeWidget& list = *ui_->chosenList;
    int row = -1;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (list.topLevelItem(i)->text(0) == name) {
            row = i;
            break;
        }
    }
    if (ticked) {
        if (row >= 0) return;
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{name}));
    } else if (row >= 0) {
        // takeTopLevelItem passes ownership to the caller, so the row has to be deleted here.
        delete list.takeTopLevelItem(row);
    }
    list.headerItem()->setText(0, ChosenTitle(list.topLevelItemCount()));
}

void MainWindow::setThumbChecked(QListWidgetItem* item, bool checked) {
    // setCheckState emits itemChanged before it returns, and without the flag onThumbToggled would
    // take that for the user's toggle. The flag ends as false rather than at its former value, so
    // a call inside another guarded stretch would end that guard early.
    programSetsChecks_ = true;
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    programSetsChecks_ = false;
}

// Only the user's own toggles arrive here: ticks set by the program are guarded.
void MainWindow::onThumbToggled(QListWidgetItem* item) {
    if (programSetsChecks_) return;
    UpdateChosenList(item->text(), item->checkState() == Qt::Checked);
}

void MainWindow::SelectAllOnPage() {
    for (int i = 0; i < ui_->thumbList->count(); ++i) {
        QListWidgetItem* item = ui_->thumbList->item(i);
        setThumbChecked(item, true);
        // The tick was set under the guard and did not reach chosenList, so the list is updated by
        // hand. Names chosen on other pages keep their rows.
        UpdateChosenList(item->text(), true);
    }
}

void MainWindow::InvertChoiceOnPage() {
    for (int i = 0; i < ui_->thumbList->count(); ++i) {
        QListWidgetItem* item = ui_->thumbList->item(i);
        // Read before the tick changes, as both calls below need the old state. With a ticked and
        // b not, a leaves the list and b joins it.
        const bool wasTicked = item->checkState() == Qt::Checked;
        setThumbChecked(item, !wasTicked);
        UpdateChosenList(item->text(), !wasTicked);
    }
}

void MainWindow::ClearChosenSelection() {
    QTreeWidget& list = *ui_->chosenList;
    if (!list.selectedItems().isEmpty()) {
        const auto answer = platform::ShowMessage(
            this, QStringLiteral("确定取消选择吗？"), QStringLiteral("取消选择"),
            platform::MessageButtons::YesNo, platform::MessageIcon::Exclamation);
        if (answer == platform::MessageAnswer::Yes) {
            // Taken before any row goes, so at most n rows are deleted even if the selection
            // changes as rows disappear.
            const qsizetype n = list.selectedItems().size();
            for (qsizetype i = 0; i < n; ++i) {
                // The search restarts at the top each time because a deletion shifts the rows
                // below it. With b and d selected among a, b, c, d, the first pass deletes b at
                // row 1 and the second finds d at row 2, no longer 3.
                QTreeWidgetItem* row = nullptr;
                for (int r = 0; r < list.topLevelItemCount() && row == nullptr; ++r) {
                    if (list.topLevelItem(r)->isSelected()) row = list.topLevelItem(r);
                }
                if (row == nullptr) break;
                const auto thumbs = ui_->thumbList->findItems(
                    row->text(0), Qt::MatchExactly | Qt::MatchCaseSensitive);
                // Only a file on the loaded page has a thumbnail to untick. The guard in
                // setThumbChecked matters here: an unguarded change would make UpdateChosenList
                // delete this same row, and the delete below would then hit freed memory.
                if (!thumbs.isEmpty()) setThumbChecked(thumbs.front(), false);
                // Deleting a tree item also takes it out of its tree.
                delete row;
            }
            list.headerItem()->setText(0, ChosenTitle(list.topLevelItemCount()));
        }
    }
    list.setFocus();
}

// Goes by row order and not by the order of selecting; the result is empty when nothing is
// selected.
QString MainWindow::topSelectedChosenName() const {
    for (int r = 0; r < ui_->chosenList->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = ui_->chosenList->topLevelItem(r);
        if (row->isSelected()) return row->text(0);
    }
    return {};
}

// Returns false in every case, so the list still handles the events itself.
bool MainWindow::filterChosenList(QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        // Seen before the list handles the click: the selection of the first click.
        const QString name = topSelectedChosenName();
        if (!name.isEmpty()) OpenInDefaultApp(name);
    } else if (event->type() == QEvent::KeyRelease) {
        // A held key repeats its press and release; it is released once.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QString name = topSelectedChosenName();
            if (!name.isEmpty()) OpenInDefaultApp(name);
        }
    }
    return false;
}
