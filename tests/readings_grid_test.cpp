// The readings grid of each program's main window after a reading, at the window's design size and
// at twice it (as a maximised window grows it, with the zoom the window sets): every row that a
// reading fills is in view above the sheet tabs, and no text of the readings or the log is cut by
// a row too low for it, Chinese labels drawn in their taller fallback font included.
#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

#include "main/frm_press.h"
#include "models/tessra/frm_main_tessra.h"
#include "tests/support/main_window_fixture.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"

using namespace meter;

namespace {

struct GridCase {
  const char* name;
  const Model* program;
  sim::Model meter;
  int sheet;
};

const GridCase kCases[] = {
    {"velmar", &kVelmar, sim::Model::velmar, 1},  {"korvin", &kKorvin, sim::Model::korvin, 1},
    {"tessra_A", &kTessra, sim::Model::tessra, 1}, {"tessra_B", &kTessra, sim::Model::tessra, 2},
    {"tessra_C", &kTessra, sim::Model::tessra, 3}, {"tessra_mean", &kTessra, sim::Model::tessra, 4},
};

void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

constexpr int kReadingRows = 12;

QTableView* shown_view(const F1Book& g) {
  const auto* stack = g.findChild<QStackedWidget*>();
  return stack ? qobject_cast<QTableView*>(stack->currentWidget()) : nullptr;
}

// How many pixel rows of `image` within `r` show ink: a pixel at least a quarter darker than
// the white paper.
int ink_rows(const QImage& image, const QRect& r) {
  int top = -1, bottom = -1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(image.pixel(x, y)) <= 191) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
  return top < 0 ? 0 : bottom - top + 1;
}

// The cell as the view's delegate paints it alone in a cell of its width and four times its
// height, where nothing cuts it.
QImage painted_alone(const QTableView& v, const QModelIndex& i) {
  const QRect cell = v.visualRect(i);
  QImage image(cell.width(), 4 * cell.height(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QStyleOptionViewItem o;
  o.initFrom(&v);
  o.widget = &v;
  o.font = v.font();
  o.rect = image.rect();
  o.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  o.textElideMode = Qt::ElideRight;
  QPainter p(&image);
  v.itemDelegateForIndex(i)->paint(&p, o, i);
  return image;
}

class ReadingsGrid : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<GridCase> {
 protected:
  sim::Options options() const override { return testsupport::sim_options(GetParam().meter); }

  void SetUp() override {
    MainWindowFixture::SetUp();
    if (HasFatalFailure()) return;
    const Model& program = *GetParam().program;
    w_.reset();
    w_ = &program == &kTessra ? std::make_unique<frm_main_tessra>(program) : std::make_unique<frm_main>(program);
    w_->Form_Load();
    w_->Check1->setChecked(false);
    w_->show();
    w_->resize(twips(program.main.form.w), twips(program.main.form.h));
    meter().set_float(0x100 + 2 * 10, -327.65f);  // a negative voltage peak, the widest value
    w_->Command1_Click(0);
    frm_press::unload();
    ASSERT_NE(w_->F1Book1[0]->SheetCellText(GetParam().sheet, 12, 5), "") << "the reading filled row 12";
    grid().setActiveSheet(GetParam().sheet);
    QApplication::processEvents();
  }

  F1Book& grid() const { return *w_->F1Book1[0]; }

  // Rows 1 to 12 of the sheet on show lie inside the viewport as it stands, and the viewport
  // inside the grid, above its sheet tabs.
  void expect_reading_rows_in_view() {
    F1Book& g = grid();
    if (const int divisor = w_->info().form.zoom_divisor)
      EXPECT_EQ(g.ZoomPercent(), frm_main::grid_zoom(g.height_twips(), divisor));
    QTableView* v = shown_view(g);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->verticalScrollBar()->value(), 0);
    const QRect port = v->viewport()->rect();
    for (int row = 1; row <= kReadingRows; ++row)
      for (int col = 1; col <= v->model()->columnCount(); ++col)
        EXPECT_TRUE(port.contains(v->visualRect(v->model()->index(row - 1, col - 1))))
            << "row " << row << ", column " << col << " of a grid " << g.height() << " px high";
    const QRect in_grid(v->viewport()->mapTo(&g, QPoint(0, 0)), port.size());
    EXPECT_TRUE(g.rect().contains(in_grid));
    const auto* tabs = g.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->isVisible(), g.SheetCount() > 1);
    if (tabs->isVisible()) EXPECT_LE(in_grid.bottom(), tabs->geometry().top() - 1) << "above the tabs";
  }

  // Every cell of the sheet on show that holds a text shows as many rows of ink as the same cell
  // painted where nothing cuts it.
  static void expect_no_text_cut(F1Book& g) {
    QTableView* v = shown_view(g);
    ASSERT_NE(v, nullptr);
    const QAbstractItemModel* m = v->model();
    v->selectionModel()->clear();  // the log's newest time stamp: white on the highlight
    QImage shown;
    for (int row = 0; row < m->rowCount(); ++row) {
      const QRect band = v->visualRect(m->index(row, 0));
      if (shown.isNull() || !v->viewport()->rect().contains(band)) {
        v->scrollTo(m->index(row, 0), QAbstractItemView::PositionAtTop);
        QApplication::processEvents();
        shown = v->viewport()->grab().toImage();
      }
      for (int col = 0; col < m->columnCount(); ++col) {
        const QModelIndex i = m->index(row, col);
        const QString text = i.data().toString();
        if (text.isEmpty()) continue;
        const QRect cell = v->visualRect(i);
        if (!v->viewport()->rect().contains(cell)) continue;  // beyond the right edge
        const QImage alone = painted_alone(*v, i);
        EXPECT_EQ(ink_rows(shown, cell), ink_rows(alone, alone.rect()))
            << "\"" << text.toStdString() << "\" at row " << row + 1 << ", column " << col + 1 << ": a row "
            << v->rowHeight(row) << " px high";
      }
    }
    v->scrollToTop();
  }
};

TEST_P(ReadingsGrid, ReadingRowsInViewAtTheDesignSizeAndTwiceIt) {
  expect_reading_rows_in_view();
  w_->resize(w_->width() * 2, w_->height() * 2);
  QApplication::processEvents();
  EXPECT_GT(grid().height(), 2 * twips(GetParam().program->main.form.readings.h) - 3) << "the grid grew";
  expect_reading_rows_in_view();
}

TEST_P(ReadingsGrid, NoTextIsCut) {
  expect_no_text_cut(grid());
  w_->F1Book1[1]->setActiveSheet(GetParam().sheet);
  expect_no_text_cut(*w_->F1Book1[1]);  // the log's heading and the reading's row
  w_->resize(w_->width() * 2, w_->height() * 2);
  QApplication::processEvents();
  expect_no_text_cut(grid());
}

INSTANTIATE_TEST_SUITE_P(Programs, ReadingsGrid, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

}  // namespace
