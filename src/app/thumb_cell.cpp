#include "app/thumb_cell.h"

#include <QListWidget>
#include <QScrollBar>
#include <QStyle>

#include "browser/page_layout.h"

QSize ThumbCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return cell_;
}

namespace {

// The name as the cell shows it: a line may also break after "_", "-" and ".", so
// that a name without spaces (a camera's IMG_20240517_183512_123456789.jpg) takes
// the cell's two lines before it is elided. The break marks are zero-width spaces,
// which draw nothing.
QString WithBreaks(const QString& name) {
    QString shown;
    shown.reserve(name.size() + name.size() / 4);
    for (const QChar c : name) {
        shown += c;
        if (c == u'_' || c == u'-' || c == u'.') shown += QChar(0x200B);
    }
    return shown;
}

}  // namespace

void ThumbCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = WithBreaks(option->text);
    option->textElideMode = Qt::ElideMiddle;
}

// The list lays its items out as if its vertical scroll bar were shown, so that
// showing it would not move them: the bar's width is not room for cells.
QSize ThumbCellSize(const QListWidget& list) {
    QSize room = list.contentsRect().size();
    room.rwidth() -=
        list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list.verticalScrollBar());
    return {room.width() / browser::kPageColumns, room.height() / browser::kPageRows};
}

void UseFixedThumbCells(QListWidget& list) {
    const QSize cell = ThumbCellSize(list);
    list.setSpacing(0);
    list.setGridSize(cell);
    list.setItemDelegate(new ThumbCellDelegate(cell, &list));  // owned by the list
}
