// Hot tracking of the thumbnail grid, the floating preview and opening files.
#include <QMenu>
#include <QMouseEvent>

#include "app/main_window.h"
#include "browser/folder_listing.h"
#include "browser/picture_decoding.h"
#include "browser/preview_placement.h"
#include "core/qt_text.h"
#include "platform/shell.h"
#include "ui_main_window.h"

void MainWindow::setUpHotTracking() {
    QListWidget& list = *ui_->thumbList;
    // Without mouse tracking the list reports moves only while a button is held, so plain hovering
    // would never reach filterThumbList.
    list.setMouseTracking(true);
    list.viewport()->setAttribute(Qt::WA_Hover);
    hoverTimer_.setSingleShot(true);
    hoverTimer_.setInterval(kHoverSelectMs);
    connect(&hoverTimer_, &QTimer::timeout, this, [this] {
        // The row is read when the timer fires, not when it was started, so it is the row the hot
        // item has at that moment.
        if (hotIndex_.isValid()) ui_->thumbList->setCurrentRow(hotIndex_.row());
    });
}

// The item under the pointer is the hot one: a hand cursor over it, and it
// becomes the selected item once the pointer rests there.
void MainWindow::setHotItem(QListWidgetItem* item) {
    QListWidget& list = *ui_->thumbList;
    const QPersistentModelIndex index = item ? list.indexFromItem(item) : QModelIndex();
    // Moves inside one item end here. Restarting the timer on each of them would put off the
    // selection for as long as the pointer trembles.
    if (index == hotIndex_) return;
    hotIndex_ = index;
    list.viewport()->setCursor(item ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (item) {
        // Starting a running timer begins its interval again, so sweeping across several items
        // selects only the one where the pointer stays for kHoverSelectMs.
        hoverTimer_.start();
    } else {
        hoverTimer_.stop();
    }
}

// Watches the list's mouse events and returns false on every path, so no event is reported as
// consumed and the list's own selecting and ticking can go on.
bool MainWindow::filterThumbList(QEvent* event) {
    QListWidget& list = *ui_->thumbList;
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            setHotItem(list.itemAt(mouse->position().toPoint()));
            break;
        }
        case QEvent::Leave:
            setHotItem(nullptr);
            break;
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            pressedItem_ = list.itemAt(mouse->position().toPoint());
            // The tick is noted at the press, before the click can toggle it; onThumbClicked
            // compares it with the state after the click.
            pressedCheckState_ = pressedItem_ ? pressedItem_->checkState() : Qt::Unchecked;
            // A press on an empty part of the list clears the selection.
            if (pressedItem_ == nullptr) list.clearSelection();
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                // The menu opens only while busyCounter is 0, that is, when no page load is under
                // way.
                if (state_.busyCounter.load() == 0)
                    selectMenu_->popup(mouse->globalPosition().toPoint());
            } else if (mouse->button() == Qt::LeftButton && list.selectedItems().isEmpty()) {
                ui_->previewBox->hide();
                ui_->pageLabel->setFocus();
            }
            break;
        }
        case QEvent::MouseButtonDblClick: {
            const auto selected = list.selectedItems();
            if (!selected.isEmpty()) OpenInDefaultApp(selected.front()->text());
            break;
        }
        default:
            break;
    }
    return false;
}

// A single click activates the item and shows its preview; a click that only
// toggled the item's check box does not.
void MainWindow::onThumbClicked(QListWidgetItem* item) {
    // An item pressed while unticked and now ticked has different states, so the click stops here;
    // a click on its picture leaves them equal and goes on to the preview.
    if (item == pressedItem_ && item->checkState() != pressedCheckState_) return;
    ShowPreview();
}

void MainWindow::ShowPreview() {
    const auto selected = ui_->thumbList->selectedItems();
    if (selected.isEmpty()) return;
    // The grid's row is also the index into thumbCanvases, since a page load fills both in the
    // order of the page's names.
    const int k = ui_->thumbList->row(selected.front());
    QLabel& box = *ui_->previewBox;
    QImage picture;
    // When the row has no canvas, picture stays null and the box is still shown, but empty.
    if (k >= 0 && k < int(state_.thumbCanvases.size()) && state_.thumbCanvases[k]) {
        const QSize boxSize = box.size();
        picture = DecodePicture(state_.thumbCanvases[k]->pictureBytes(),
                                [boxSize](QSize full) { return FitInto(full, boxSize); });
    }
    box.setPixmap(QPixmap::fromImage(picture));

    box.move(PreviewTopLeft(QCursor::pos(), frameGeometry(), box.size()));
    box.raise();
    box.show();
}

void MainWindow::OpenInDefaultApp(const QString& name) {
    platform::OpenWithDefaultApp(core::JoinPath(state_.currentFolder, name));
}
