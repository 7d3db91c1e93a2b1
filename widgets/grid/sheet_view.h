#pragma once
// The view of one sheet. Rows added at the end cost their own painting: the table view would
// lay out and repaint the whole viewport for every row a log gains. Scrolling by rows moves the
// pixels already painted, also where a widget of the window lies over part of the view.
// A text that runs on over the empty cells to its right is drawn after the cells.
#include <QTableView>
#include <vector>

#include "widgets/grid/text_band.h"

namespace meter {

class SheetView : public QTableView {
  Q_OBJECT
 public:
  explicit SheetView(QWidget* parent = nullptr);

  // The rows and the column headings above them: the band of the texts and the grid line high.
  void set_text_band(const TextBand& band);
  const TextBand& text_band() const { return band_; }

  // A cell whose text runs on to `text_right` (viewport x), met while the cells are painted: the
  // view draws its text once the cells are. False when no painting of the view's own is under way.
  bool take_run(const QStyleOptionViewItem& option, int text_right) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                   const QList<int>& roles = QList<int>()) override;

 private:
  struct Run {
    QStyleOptionViewItem option;
    int text_right = 0;
  };

  bool holds_text(int row, int col) const;
  QRegion with_run_sources(const QRegion& dirty) const;
  void paint_run(QPainter& p, const Run& run) const;
  void row_count_changed(int old_count, int new_count);
  int rows_in_view(int count) const;
  QRect covered() const;

  TextBand band_;
  bool painting_ = false;
  mutable std::vector<Run> runs_;  // met in the painting under way
};

}  // namespace meter
