#pragma once
// Paints a sheet's cells as the style's item delegate does, with one text layout a cell: the
// style lays a cell's text out three times (size, elision, drawing), and a reading repaints
// dozens of cells. Cells that need more (a number that does not fit, more than one line) are left
// to the style. A text that is no number and does not fit runs on over the empty cells to its
// right, as in a workbook; the view finds those cells (SheetView).
#include <QStyledItemDelegate>
#include <vector>

namespace meter {

// An empty cell that a text on its left runs over.
struct RunCell {
  QRect rect;
  bool selected = false;
};

class SheetDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The text of a cell that paint() left to the view, over its own cell and the cells it runs
  // over (cut at the last one's border), above the grid lines between them.
  void paint_run(QPainter* painter, const QStyleOptionViewItem& option, const std::vector<RunCell>& over) const;
};

}  // namespace meter
