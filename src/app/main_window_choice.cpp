// The list of chosen files and the check boxes of the thumbnail grid.
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "app/main_window.h"
#include "platform/dialogs.h"
#include "ui_main_window.h"

namespace {

// A row of chosenList: the name, elided in the narrow column, whole in its tooltip.
QTreeWidgetItem* MakeChosenRow(const QString& name) {
    auto* row = new QTreeWidgetItem(QStringList{name});
    row->setToolTip(0, name);
    return row;
}

// The selected rows of list, read from its selection's ranges (in no particular order, a row
// perhaps twice): linear in their number, where asking row by row would take the square.
QList<int> SelectedRows(const QTreeWidget& list) {
    QList<int> rows;
    for (const QItemSelectionRange& range : list.selectionModel()->selection()) {
        if (range.parent().isValid()) continue;
        for (int row = range.top(); row <= range.bottom(); ++row) rows.append(row);
    }
    return rows;
}

}  // namespace

QStringList MainWindow::ChosenNames() const {
    return chosen_.names();
}

void MainWindow::UpdateChosenList(const QString& name, bool ticked) {
    if (name.isEmpty()) return;
    QTreeWidget& list = *ui_->chosenList;
    if (ticked) {
        if (!chosen_.Add(name)) return;
        list.addTopLevelItem(MakeChosenRow(name));
    } else if (const int row = chosen_.Remove(name); row >= 0) {
        delete list.takeTopLevelItem(row);
    }
    list.headerItem()->setText(0, ChosenTitle(chosen_.count()));
}

// chosenList shows the rows of chosen_ anew, keeping its scroll position.
void MainWindow::showChosenRows() {
    QTreeWidget& list = *ui_->chosenList;
    const int scrolled = list.verticalScrollBar()->value();
    {
        // Rows that went away take their selection with them, told to no one: the view would
        // work out the region of each selected range anew, as many times as there are ranges.
        const QSignalBlocker quiet(list.selectionModel());
        list.selectionModel()->clear();
    }
    list.clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(chosen_.count());
    for (const QString& name : chosen_.names()) rows.append(MakeChosenRow(name));
    list.addTopLevelItems(rows);
    list.verticalScrollBar()->setValue(scrolled);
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

// The selected rows go at once, as if the topmost were taken one after another;
// each unticks the first thumbnail of the page with its name. Linear in the
// number of rows, however many are selected.
void MainWindow::ClearChosenSelection() {
    QTreeWidget& list = *ui_->chosenList;
    const QList<int> rows = SelectedRows(list);
    if (!rows.isEmpty()) {
        const auto answer = platform::ShowMessage(
            this, QStringLiteral("确定取消选择吗？"), QStringLiteral("取消选择"),
            platform::MessageButtons::YesNo, platform::MessageIcon::Exclamation);
        if (answer == platform::MessageAnswer::Yes) {
            QHash<QString, QListWidgetItem*> thumbs;  // the first item of each name
            for (int i = ui_->thumbList->count() - 1; i >= 0; --i) {
                thumbs.insert(ui_->thumbList->item(i)->text(), ui_->thumbList->item(i));
            }
            for (const QString& name : chosen_.RemoveRows(rows)) {
                if (QListWidgetItem* thumb = thumbs.value(name)) setThumbChecked(thumb, false);
            }
            showChosenRows();
            list.headerItem()->setText(0, ChosenTitle(chosen_.count()));
        }
    }
    list.setFocus();
}

QString MainWindow::topSelectedChosenName() const {
    const QList<int> rows = SelectedRows(*ui_->chosenList);
    if (rows.isEmpty()) return {};
    return chosen_.at(*std::min_element(rows.cbegin(), rows.cend()));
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
