#include "widgets/grid/sheet_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <algorithm>

namespace meter {

namespace {

// A header that measures its sections again only when what it shows could need another size:
// a row header when the row count gains a digit, a column header when its columns or headings
// change. Left alone, both measure sections for every row a log gains.
class SheetHeader : public QHeaderView {
 public:
  SheetHeader(Qt::Orientation o, QWidget* parent) : QHeaderView(o, parent) {
    if (o == Qt::Horizontal) connect(this, &QHeaderView::sectionCountChanged, this, [this] { key_ = -1; });
  }

  void setModel(QAbstractItemModel* model) override {
    QHeaderView::setModel(model);
    key_ = -1;
    if (model) connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { key_ = -1; });
  }

  QSize sizeHint() const override {
    const int key = orientation() == Qt::Vertical ? int(QString::number(std::max(count(), 1)).size()) : count();
    if (key != key_) {
      // Row numbers are widest at the last row; the table view's header would measure 200.
      hint_ = orientation() == Qt::Vertical && count() > 0
                  ? sectionSizeFromContents(0).expandedTo(sectionSizeFromContents(count() - 1))
                  : QHeaderView::sizeHint();
      key_ = key;
    }
    return hint_;
  }

 protected:
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) key_ = -1;
    QHeaderView::changeEvent(e);
  }

 private:
  mutable int key_ = -1;
  mutable QSize hint_;
};

// A scroll bar that repaints only where its handle was and is when the log scrolls on by a row:
// a whole tall scroll bar repainted for every reading costs more than the row itself.
class SheetScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void sliderChange(SliderChange change) override {
    if ((change == SliderValueChange || change == SliderRangeChange) && !painted_.isNull())
      update(painted_ | handle());
    else
      QScrollBar::sliderChange(change);
  }

  void paintEvent(QPaintEvent* e) override {
    QScrollBar::paintEvent(e);
    // The arrows show whether an end is reached, and an empty range greys all: when that
    // changed under a partial repaint, the rest follows at once.
    const int ends = (value() == minimum()) | (value() == maximum()) << 1 | (minimum() == maximum()) << 2;
    if (ends != ends_ && e->rect() != rect()) update();
    ends_ = ends;
    painted_ = handle();
  }

  void resizeEvent(QResizeEvent* e) override {
    painted_ = QRect();
    QScrollBar::resizeEvent(e);
  }

 private:
  QRect handle() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this);
  }

  QRect painted_;  // the handle as last painted
  int ends_ = -1;
};

}  // namespace

SheetView::SheetView(QWidget* parent) : QTableView(parent) {
  setVerticalHeader(new SheetHeader(Qt::Vertical, this));
  setHorizontalHeader(new SheetHeader(Qt::Horizontal, this));
  setVerticalScrollBar(new SheetScrollBar(Qt::Vertical, this));
  // The table view reacts to every change of the row count with a full layout.
  QObject::disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int, int)), this, SLOT(rowCountChanged(int, int)));
  connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &SheetView::row_count_changed);
}

void SheetView::row_count_changed(int old_count, int new_count) {
  if (new_count < old_count) {
    rowCountChanged(old_count, new_count);  // removals: the table view's own careful way
    return;
  }
  // Rows added at the end change nothing on screen but the scroll range, unless the row numbers
  // need a wider header or the scroll bar is to appear. The scroll area answers a new range by
  // laying out and repainting both scroll bars whole, so the range is set without its signal.
  QScrollBar* bar = verticalScrollBar();
  const int rows = rows_in_view(new_count);
  if (old_count > rows && verticalScrollMode() == ScrollPerItem && verticalHeader()->hiddenSectionCount() == 0 &&
      verticalHeader()->sizeHint().width() == verticalHeader()->width()) {
    const QSignalBlocker quiet(bar);
    bar->setRange(0, new_count - rows);
  } else {
    updateGeometries();
  }
  const int top = rowViewportPosition(old_count);
  if (top < viewport()->height()) viewport()->update(0, std::max(top, 0), viewport()->width(), viewport()->height());
}

int SheetView::rows_in_view(int count) const {
  // As the table view counts them: the last rows that fit, at least one.
  int fit = 0;
  for (int row = count - 1, height = 0; row >= 0; --row) {
    height += verticalHeader()->sectionSize(row);
    if (height > viewport()->height()) break;
    ++fit;
  }
  return std::max(fit, 1);
}

// Qt repaints a scrolled viewport whole when any widget stacked above it overlaps it (the log's
// "清除" button lies on its first cell), and a log scrolls a row for every reading. A vertical
// scroll then moves the pixels that no widget covers itself and repaints only what lies under
// the cover.
void SheetView::scrollContentsBy(int dx, int dy) {
  const QRect cover = covered();
  const int band = cover.isEmpty() ? 0 : cover.bottom() + 1;
  if (dx != 0 || dy == 0 || cover.isEmpty() || band > viewport()->height() / 2) {
    QTableView::scrollContentsBy(dx, dy);
    return;
  }
  // The row header follows the scroll bar as the table view has it do.
  QHeaderView* rows = verticalHeader();
  const QScrollBar* bar = verticalScrollBar();
  const int before = rows->offset();
  if (verticalScrollMode() != ScrollPerItem)
    rows->setOffset(bar->value());
  else if (bar->maximum() > 0 && bar->value() == bar->maximum())
    rows->setOffsetToLastSection();
  else
    rows->setOffsetToSectionPosition(bar->value());
  dy = before - rows->offset();
  scrollDirtyRegion(0, dy);
  // Beside the cover the columns move whole; under it, the part below the band.
  const QRect all = viewport()->rect();
  const QRect moved[] = {QRect(QPoint(0, 0), QPoint(cover.left() - 1, all.bottom())),
                         QRect(QPoint(cover.left(), band), QPoint(cover.right(), all.bottom())),
                         QRect(QPoint(cover.right() + 1, 0), all.bottomRight())};
  for (const QRect& r : moved)
    if (r.isValid()) viewport()->scroll(0, dy, r);
  viewport()->update(QRect(QPoint(cover.left(), 0), QPoint(cover.right(), band - 1)));
}

// The part of the viewport under visible widgets stacked above it or above one of its ancestors,
// as Qt looks for them before it moves pixels.
QRect SheetView::covered() const {
  const QWidget* port = viewport();
  QRect cover;
  for (const QWidget* w = port; w && !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
    const QWidget* parent = w->parentWidget();
    bool above = false;
    for (const QObject* o : parent->children()) {
      const auto* sibling = qobject_cast<const QWidget*>(o);
      if (sibling == w) above = true;
      if (!above || !sibling || sibling == w || !sibling->isVisible() || sibling->isWindow()) continue;
      cover |= QRect(port->mapFrom(parent, sibling->pos()), sibling->size()) & port->rect();
    }
  }
  return cover;
}

}  // namespace meter
