/*
 * Keeps one Workbook in Impl and gives each sheet a SheetModel reading that book and a SheetView
 * in a stacked widget, with a tab bar below that picks the active sheet. Sheets, rows and columns
 * are 1-based outside and become 0-based indexes for Qt. replace_book rebuilds every model, view
 * and tab. While updates are held, the models hold their notifications, and a selection and its
 * scroll into view wait for release.
 */
#include "widgets/grid/f1book.h"

#include "widgets/draw/geometry.h"
#include "widgets/grid/sheet_delegate.h"
#include "widgets/grid/sheet_model.h"
#include "widgets/grid/sheet_view.h"
#include "widgets/grid/text_band.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>
#include <functional>
#include <vector>

namespace meter {

namespace {

constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;
constexpr int kTabMargins = 4;  // a tab's frame and air around its name

// Sheet tabs that report a press after it has switched the sheet, so a press handler
// already sees the new active sheet. They are as low as their names allow, so that the sheet
// above them keeps its rows in view.
class SheetTabs : public QTabBar {
 public:
  using QTabBar::QTabBar;
  std::function<void()> pressed;
  std::function<void()> moved;

 protected:
  // The height is the tab font's text band plus the margins; the width stays Qt's own.
  QSize tabSizeHint(int index) const override {
    return {QTabBar::tabSizeHint(index).width(), text_band(font()).height() + kTabMargins};
  }

  // The base handler runs first, so the tab change and setActiveSheet have already happened when
  // the press is reported.
  void mousePressEvent(QMouseEvent* e) override {
    QTabBar::mousePressEvent(e);
    if (pressed) pressed();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    QTabBar::mouseMoveEvent(e);
    if (moved) moved();
  }
};

// Passes the presses and moves over a sheet's cells on to the grid's events.
class MouseRelay : public QObject {
 public:
  MouseRelay(std::function<void()> down, std::function<void()> move, QObject* parent)
      : QObject(parent), down_(std::move(down)), move_(std::move(move)) {}

 protected:
  // The event is passed on, so the view still selects and reports clicks as usual.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) down_();
    else if (e->type() == QEvent::MouseMove) move_();
    return QObject::eventFilter(watched, e);
  }

 private:
  std::function<void()> down_;
  std::function<void()> move_;
};

}  // namespace

class F1Book::Impl {
 public:
  Workbook book;
  QStackedWidget* stack = nullptr;
  SheetTabs* tabs = nullptr;
  MouseRelay* relay = nullptr;
  std::vector<SheetModel*> models;
  std::vector<SheetView*> views;
  int zoom = 100;
  bool held = false;                  // hold_updates() to release_updates()
  int select_sheet = 0;               // a selection made while held, and its cell
  int32_t select_row = 0, select_col = 0;
  bool show_due = false;              // ... and whether it is brought into view
  QFont base_font;
  int base_col_width = 0;

  // Sheet s sits at index s - 1; at() throws when the active sheet has no view or model.
  QTableView* view() const { return views.at(size_t(book.active_sheet() - 1)); }
  SheetModel* model() const { return models.at(size_t(book.active_sheet() - 1)); }
  SheetModel* model(int s) const {
    return s >= 1 && s <= int(models.size()) ? models[size_t(s - 1)] : nullptr;
  }

  // Integer scaling, never below 1: 64 pixels at zoom 150 give 96, and 5 pixels at zoom 10 give 0,
  // raised to 1.
  int scaled(int px) const { return std::max(1, px * zoom / 100); }

  // Only columns with a stored width from first_col to last_col are resized, found through
  // lower_bound on the column-ordered widths; column c is header section c - 1.
  void apply_widths(int s, int first_col, int last_col) {
    QHeaderView* h = views[size_t(s - 1)]->horizontalHeader();
    const auto& widths = book.sheet(s).widths;
    for (auto it = widths.lower_bound(first_col); it != widths.end() && it->first <= last_col; ++it)
      h->resizeSection(it->first - 1, scaled(it->second));
  }

  void apply_zoom(int s) {
    SheetView* v = views[size_t(s - 1)];
    QFont f = base_font;
    // A font given in points is scaled in points; otherwise its pixel size is scaled.
    if (base_font.pointSizeF() > 0) f.setPointSizeF(base_font.pointSizeF() * zoom / 100.0);
    else f.setPixelSize(scaled(base_font.pixelSize()));
    v->setFont(f);
    // Rows as low as the texts allow in the zoomed font, so that a sheet shows what it holds.
    v->set_text_band(text_band(v->font()));
    // Columns without a stored width take the zoomed default; the stored widths are then set over
    // it.
    v->horizontalHeader()->setDefaultSectionSize(scaled(base_col_width));
    apply_widths(s, 1, book.sheet(s).shown_cols());
  }
};

F1Book::F1Book(QWidget* parent) : QWidget(parent), d_(new Impl) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  d_->stack = new QStackedWidget(this);
  d_->tabs = new SheetTabs(this);
  d_->tabs->setShape(QTabBar::RoundedSouth);
  d_->tabs->setDrawBase(false);
  d_->tabs->setMouseTracking(true);
  d_->tabs->pressed = [this] { emit MouseDown(); };
  d_->tabs->moved = [this] { emit MouseMove(); };
  layout->addWidget(d_->stack, 1);
  layout->addWidget(d_->tabs, 0, Qt::AlignLeft);
  d_->relay = new MouseRelay([this] { emit MouseDown(); }, [this] { emit MouseMove(); }, this);
  d_->base_font = font();
  // Qt's default column width, read from a temporary header, is the unzoomed width of any column
  // with no stored width.
  d_->base_col_width = QHeaderView(Qt::Horizontal).defaultSectionSize();
  setFocusPolicy(Qt::StrongFocus);
  connect(d_->tabs, &QTabBar::currentChanged, this, [this](int i) { setActiveSheet(i + 1); });
  replace_book(Workbook());
}

F1Book::~F1Book() {
  // Views go first: they still reach their models while being destroyed.
  for (QTableView* v : d_->views) delete v;
  delete d_;
}

QString F1Book::CellText(int32_t row, int32_t col) const {
  return d_->book.cell(d_->book.active_sheet(), row, col);
}

void F1Book::setCellText(int32_t row, int32_t col, const QString& text) {
  d_->model()->put(row, col, text);
}

QString F1Book::SheetCellText(int sheet, int32_t row, int32_t col) const {
  return d_->book.cell(sheet, row, col);
}

void F1Book::setSheetCellText(int sheet, int32_t row, int32_t col, const QString& text) {
  if (SheetModel* m = d_->model(sheet)) m->put(row, col, text);
}

int32_t F1Book::RowCount() const { return d_->book.sheet(d_->book.active_sheet()).rows; }

void F1Book::setRowCount(int32_t rows) { d_->model()->set_row_count(rows); }

void F1Book::SelectCell(int32_t row, int32_t col) {
  // While held, only the last selection is kept, with the sheet that was active at that moment.
  if (d_->held) {
    d_->select_sheet = d_->book.active_sheet();
    d_->select_row = row;
    d_->select_col = col;
    return;
  }
  // A cell outside the model's rows or columns gives an invalid index and is ignored.
  const QModelIndex i = d_->model()->index(row - 1, col - 1);
  if (i.isValid()) d_->view()->setCurrentIndex(i);
}

void F1Book::ShowSelectedCell() {
  if (d_->held) {
    d_->show_due = true;
    return;
  }
  QTableView* v = d_->view();
  const QModelIndex i = v->currentIndex();
  // A cell wholly in view stays where it is; the view would only repaint it.
  if (i.isValid() && !v->viewport()->rect().contains(v->visualRect(i))) v->scrollTo(i);
}

void F1Book::hold_updates() {
  d_->held = true;
  for (SheetModel* m : d_->models) m->hold(true);
}

void F1Book::release_updates() {
  if (!d_->held) return;
  d_->held = false;
  for (SheetModel* m : d_->models) m->hold(false);
  // A selection made while held applies to the sheet that was active then.
  if (d_->select_sheet == d_->book.active_sheet()) SelectCell(d_->select_row, d_->select_col);
  // Sheets start at 1, so 0 matches none and no selection stays pending.
  d_->select_sheet = 0;
  if (std::exchange(d_->show_due, false)) ShowSelectedCell();
}

void F1Book::ClearCells(int32_t r1, int32_t c1, int32_t r2, int32_t c2, int /*kind*/) {
  d_->model()->clear(r1, c1, r2, c2);
}

void F1Book::ClearSheetCells(int sheet, int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  if (SheetModel* m = d_->model(sheet)) m->clear(r1, c1, r2, c2);
}

int F1Book::SheetCount() const { return d_->book.sheet_count(); }

IoResult F1Book::ReadBook(const QString& path) {
  Workbook read;
  // Reading into a separate workbook leaves the shown book, models and views untouched when the
  // read fails.
  const IoResult r = read.read_vts(path);
  if (r) replace_book(std::move(read));
  return r;
}

IoResult F1Book::WriteBook(const QString& path, int file_type) {
  switch (file_type) {
    case ft_xls: return d_->book.write_xlsx(path);
    case ft_vts: return d_->book.write_vts(path);
    default: return {false, QStringLiteral("%1: unknown file type %2").arg(path).arg(file_type)};
  }
}

void F1Book::setZoomPercent(int percent) {
  // Example: 500 becomes 400 and 5 becomes 10; every sheet is rescaled, not only the active one.
  d_->zoom = std::clamp(percent, kMinZoom, kMaxZoom);
  for (int s = 1; s <= int(d_->views.size()); ++s) d_->apply_zoom(s);
}

int F1Book::ZoomPercent() const { return d_->zoom; }

int F1Book::ActiveSheet() const { return d_->book.active_sheet(); }

void F1Book::setActiveSheet(int sheet) {
  if (sheet < 1 || sheet > d_->book.sheet_count()) return;
  d_->book.set_active_sheet(sheet);
  // When this runs from the tab bar's currentChanged, setting the tab to the index it already has
  // emits nothing, so the call does not recurse.
  d_->stack->setCurrentIndex(sheet - 1);
  d_->tabs->setCurrentIndex(sheet - 1);
  setFocusProxy(d_->view());
}

int F1Book::height_twips() const { return height() * kTwipsPerPixel; }

void F1Book::setBook(const Workbook& book) { replace_book(Workbook(book)); }

void F1Book::replace_book(Workbook&& book) {
  for (QTableView* v : d_->views) {
    d_->stack->removeWidget(v);
    // The view is detached from its model before the book the model reads is replaced; the model
    // itself goes with the view when deleteLater runs.
    v->setModel(nullptr);
    v->deleteLater();  // a handler of this very view may be running
  }
  d_->views.clear();
  d_->models.clear();
  // The book is moved into the same member, so the new models can keep the address &d_->book.
  d_->book = std::move(book);
  // The blocker lasts to the end of this method, so removing and adding tabs or setting the
  // current one never calls setActiveSheet while the vectors are rebuilt.
  const QSignalBlocker block(d_->tabs);
  while (d_->tabs->count()) d_->tabs->removeTab(0);
  for (int s = 1; s <= d_->book.sheet_count(); ++s) {
    auto* view = new SheetView(d_->stack);
    auto* model = new SheetModel(&d_->book, s, view);
    // A book replaced while updates are held gets models that stay held until release_updates().
    model->hold(d_->held);
    view->setModel(model);
    view->setItemDelegate(new SheetDelegate(view));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(d_->relay);
    // Minimum section sizes of 1 let a low zoom shrink rows and columns below the header's default
    // minimum.
    view->verticalHeader()->setMinimumSectionSize(1);
    view->horizontalHeader()->setMinimumSectionSize(1);
    connect(view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { emit Click(i.row() + 1, i.column() + 1); });
    connect(model, &QAbstractItemModel::columnsInserted, this,
            [this, s](const QModelIndex&, int first, int last) { d_->apply_widths(s, first + 1, last + 1); });
    d_->views.push_back(view);
    d_->models.push_back(model);
    d_->stack->addWidget(view);
    d_->tabs->addTab(d_->book.sheet(s).name);
    d_->apply_zoom(s);
  }
  d_->tabs->setVisible(d_->book.sheet_count() > 1);
  setActiveSheet(d_->book.active_sheet());
}

const Workbook& F1Book::book() const { return d_->book; }

void F1Book::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::FontChange) return;
  // apply_zoom sets the views' fonts, not this widget's, so it raises no further FontChange here.
  d_->base_font = font();
  for (int s = 1; s <= int(d_->views.size()); ++s) d_->apply_zoom(s);
}

}  // namespace meter
