#pragma once
// The view of one sheet. Rows added at the end cost their own painting: the table view would
// lay out and repaint the whole viewport for every row a log gains. Scrolling by rows moves the
// pixels already painted, also where a widget of the window lies over part of the view.
#include <QTableView>

namespace meter {

class SheetView : public QTableView {
  Q_OBJECT
 public:
  explicit SheetView(QWidget* parent = nullptr);

 protected:
  void scrollContentsBy(int dx, int dy) override;

 private:
  void row_count_changed(int old_count, int new_count);
  int rows_in_view(int count) const;
  QRect covered() const;
};

}  // namespace meter
