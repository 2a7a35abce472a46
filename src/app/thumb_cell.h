#pragma once

#include <QSize>
#include <QStyledItemDelegate>

class QListWidget;

// The thumbnail grid's cells: one fixed size for every item, whatever its name, so
// that a page of kPageSize items always fits the list without a scroll bar. A
// cell holds the picture with its check box and the name below it, wrapped where
// it has spaces; a name too long for the cell is elided in its middle (the item's
// tooltip holds it whole).
class ThumbCellDelegate : public QStyledItemDelegate {
  public:
    ThumbCellDelegate(QSize cell, QObject* parent) : QStyledItemDelegate(parent), cell_(cell) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    QSize cell_;
};

// The cell that lets list show kPageColumns × kPageRows items (page_layout.h) in its
// viewport.
QSize ThumbCellSize(const QListWidget& list);

// Gives list its fixed cells (ThumbCellSize), each drawn by a ThumbCellDelegate.
void UseFixedThumbCells(QListWidget& list);
