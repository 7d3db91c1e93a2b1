#pragma once
// Paints a sheet's cells as the style's item delegate does, with one text layout a cell: the
// style lays a cell's text out three times (size, elision, drawing), and a reading repaints
// dozens of cells. Cells that need more (a text that does not fit, more than one line) are left
// to the style.
#include <QStyledItemDelegate>

namespace meter {

class SheetDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace meter
