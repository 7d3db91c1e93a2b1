#include "widgets/grid/sheet_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <algorithm>

#include "widgets/grid/sheet_delegate.h"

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
    return height_ > 0 && orientation() == Qt::Horizontal ? QSize(hint_.width(), height_) : hint_;
  }

  // Column headings as high as a row, not as the style would have them.
  void set_height(int height) { height_ = height; }

 protected:
  void changeEvent(QEvent* e) override {
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) key_ = -1;
    QHeaderView::changeEvent(e);
  }

 private:
  mutable int key_ = -1;
  mutable QSize hint_;
  int height_ = 0;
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

void SheetView::set_text_band(const TextBand& band) {
  band_ = band;
  const int height = band.height() + 1;  // the grid line below the cell
  verticalHeader()->setDefaultSectionSize(height);
  static_cast<SheetHeader*>(horizontalHeader())->set_height(height);
  updateGeometries();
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
    // A run of text reaches as far as the viewport shows empty cells, and begins only at a cell
    // in view: moved sideways, every run is drawn again.
    if (dx != 0) viewport()->update();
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

bool SheetView::take_run(const QStyleOptionViewItem& option, int text_right) const {
  if (!painting_) return false;
  for (const Run& r : runs_)
    if (r.option.index == option.index) return true;  // the cell lay in two parts of the region
  runs_.push_back({option, text_right});
  return true;
}

bool SheetView::holds_text(int row, int col) const {
  return !model()->index(row, col).data(Qt::DisplayRole).toString().isEmpty();
}

// The cells are painted first, the runs of text after them, over the grid lines they cross. A
// part of a row that holds an empty cell is painted with the nearest cell to its left that holds
// text, whose text may run into it.
void SheetView::paintEvent(QPaintEvent* e) {
  if (!model()) {
    QTableView::paintEvent(e);
    return;
  }
  QPaintEvent wider(with_run_sources(e->region()));
  runs_.clear();
  painting_ = true;
  QTableView::paintEvent(&wider);
  painting_ = false;
  if (runs_.empty()) return;
  QPainter p(viewport());
  for (const Run& r : runs_) paint_run(p, r);
  runs_.clear();
}

QRegion SheetView::with_run_sources(const QRegion& dirty) const {
  QRegion out = dirty;
  const int first_col = columnAt(0);
  const int rows = model()->rowCount();
  for (const QRect& r : dirty) {
    const int col = columnAt(r.left());
    if (col <= first_col) continue;  // nothing in view to its left (or no column there)
    const int top = rowAt(r.top());
    if (top < 0) continue;
    const int bottom = rowAt(r.bottom());
    for (int row = top; row <= (bottom < 0 ? rows - 1 : bottom); ++row) {
      if (holds_text(row, col)) continue;
      int c = col - 1;
      while (c > first_col && !holds_text(row, c)) --c;
      if (!holds_text(row, c)) continue;
      const int x = columnViewportPosition(c);
      out |= QRect(x, rowViewportPosition(row), r.left() - x, rowHeight(row));
    }
  }
  return out;
}

// Over the empty cells to its right, as far as the text reaches, the first cell that holds text,
// the last column or the viewport's edge.
void SheetView::paint_run(QPainter& p, const Run& run) const {
  const auto* delegate = qobject_cast<const SheetDelegate*>(itemDelegateForIndex(run.option.index));
  if (!delegate) return;
  std::vector<RunCell> over;
  const int row = run.option.index.row();
  const int cols = model()->columnCount();
  const int edge = viewport()->width();
  int right = run.option.rect.right();
  for (int c = run.option.index.column() + 1; c < cols && right < run.text_right && right < edge; ++c) {
    if (isColumnHidden(c)) continue;
    if (holds_text(row, c)) break;
    const QModelIndex i = model()->index(row, c);
    const QRect cell = visualRect(i);
    over.push_back({cell, selectionModel() && selectionModel()->isSelected(i)});
    right = cell.right();
  }
  delegate->paint_run(&p, run.option, over);
}

// A text may now run further or less far to the right of the changed cells: up to the first
// cell that holds text, within the viewport, the row is painted again, with the grid lines on
// either side of the changed cells, which a run may have painted over.
void SheetView::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right, const QList<int>& roles) {
  QTableView::dataChanged(top_left, bottom_right, roles);
  if (!top_left.isValid() || !bottom_right.isValid()) return;
  const int edge = viewport()->width();
  const int from = columnViewportPosition(top_left.column()) - 1;
  const int past = columnViewportPosition(bottom_right.column()) + columnWidth(bottom_right.column());
  if (from >= edge || past < 0) return;
  const int first = std::max(top_left.row(), std::max(rowAt(0), 0));
  const int last_in_view = rowAt(viewport()->height() - 1);
  const int last = std::min(bottom_right.row(), last_in_view < 0 ? model()->rowCount() - 1 : last_in_view);
  const int cols = model()->columnCount();
  for (int row = first; row <= last; ++row) {
    int to = past;
    for (int c = bottom_right.column() + 1; c < cols && to < edge && !holds_text(row, c); ++c)
      to = columnViewportPosition(c) + columnWidth(c);
    viewport()->update(from, rowViewportPosition(row), to - from, rowHeight(row));
  }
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
