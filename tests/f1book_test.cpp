#include "widgets/grid/f1book.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

#include "tests/support/cost.h"

using namespace meter;

namespace {

// The view of the sheet on show.
QTableView* shown_view(F1Book& g) {
  const auto* stack = g.findChild<QStackedWidget*>();
  return stack ? qobject_cast<QTableView*>(stack->currentWidget()) : nullptr;
}

Workbook two_sheets() {
  Workbook b;
  b.sheet(1).name = QStringLiteral("A相");
  b.set_cell(1, 1, 1, QStringLiteral("电压"));
  b.add_sheet(QStringLiteral("B相"));
  b.set_cell(2, 2, 3, QStringLiteral("230.00"));
  b.sheet(2).headings[3] = QStringLiteral("U");
  b.sheet(2).widths[3] = 150;
  return b;
}

}  // namespace

TEST(F1Book, CellsBySheetRowCountAndClear) {
  F1Book g;
  g.setBook(two_sheets());
  EXPECT_EQ(g.ActiveSheet(), 1);
  EXPECT_EQ(g.CellText(1, 1), QStringLiteral("电压"));
  EXPECT_EQ(g.CellText(2, 3), "");
  EXPECT_EQ(g.SheetCellText(2, 2, 3), "230.00");
  g.setSheetCellText(2, 5, 1, "x");
  g.setSheetCellText(7, 1, 1, "no such sheet");
  g.setActiveSheet(2);
  EXPECT_EQ(g.ActiveSheet(), 2);
  EXPECT_EQ(g.book().active_sheet(), 2);
  EXPECT_EQ(g.CellText(5, 1), "x");
  EXPECT_EQ(g.RowCount(), 5);
  g.setActiveSheet(3);
  EXPECT_EQ(g.ActiveSheet(), 2);

  QTableView* v = shown_view(g);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->model()->rowCount(), 5);
  EXPECT_EQ(v->model()->headerData(2, Qt::Horizontal).toString(), "U");
  EXPECT_EQ(v->model()->headerData(0, Qt::Horizontal).toString(), "A");
  EXPECT_EQ(v->model()->headerData(1, Qt::Vertical).toString(), "2");
  EXPECT_EQ(v->model()->data(v->model()->index(1, 2)).toString(), "230.00");

  // A get after a put returns the value put; the view shows at least the rows in use.
  g.setRowCount(300);
  EXPECT_EQ(g.RowCount(), 300);
  EXPECT_EQ(v->model()->rowCount(), 300);
  g.setRowCount(2);
  EXPECT_EQ(g.RowCount(), 2);
  EXPECT_EQ(v->model()->rowCount(), 5);  // row 5 still holds text

  g.setCellText(9, 2, "y");
  EXPECT_EQ(g.RowCount(), 9);
  g.ClearCells(1, 1, 65536, 27, 3);
  for (auto [r, c] : {std::pair{2, 3}, {5, 1}, {9, 2}}) EXPECT_EQ(g.CellText(r, c), "");
  EXPECT_EQ(g.RowCount(), 0);
  EXPECT_EQ(v->model()->rowCount(), 0);
  EXPECT_EQ(g.SheetCellText(1, 1, 1), QStringLiteral("电压"));  // other sheets untouched
}

TEST(F1Book, PutsAnnounceOnlyWhatChanged) {
  F1Book g;
  g.setCellText(1, 27, "header");
  QTableView* v = shown_view(g);
  ASSERT_NE(v, nullptr);
  QAbstractItemModel* m = v->model();
  QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(m, &QAbstractItemModel::modelReset);

  g.setCellText(1, 5, "a");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toModelIndex(), m->index(0, 4));
  EXPECT_EQ(changed.at(0).at(1).toModelIndex(), m->index(0, 4));
  EXPECT_EQ(inserted.count(), 0);

  g.setCellText(2, 1, "b");  // a new row: announced as that row alone
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
  EXPECT_EQ(inserted.at(0).at(2).toInt(), 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(m->data(m->index(1, 0)).toString(), "b");

  g.setCellText(1, 5, "a");  // the text it holds: nothing to repaint
  EXPECT_EQ(changed.count(), 1);
  g.setCellText(1, 5, "");
  ASSERT_EQ(changed.count(), 2);
  EXPECT_EQ(changed.at(1).at(0).toModelIndex(), m->index(0, 4));
}

// While held, the texts change at once but the views hear of them, of rows gained, of a selection
// and of its showing only at the release, all together; the viewport paints nothing meanwhile.
TEST(F1Book, HeldUpdatesReachTheViewsAtTheRelease) {
  F1Book g;
  g.resize(400, 200);
  g.show();
  g.setCellText(1, 1, "a");
  QApplication::processEvents();
  QTableView* v = shown_view(g);
  ASSERT_NE(v, nullptr);
  QAbstractItemModel* m = v->model();
  QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
  int paints = 0;
  struct PaintSpy : QObject {
    int* n;
    explicit PaintSpy(int* count) : n(count) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } spy(&paints);
  v->viewport()->installEventFilter(&spy);

  g.hold_updates();
  g.setCellText(1, 1, "b");
  g.setCellText(1, 2, "c");
  for (int r = 2; r <= 40; ++r) g.setCellText(r, 1, QString::number(r));  // past the view
  g.SelectCell(40, 1);
  g.ShowSelectedCell();
  QApplication::processEvents();
  EXPECT_EQ(g.CellText(1, 1), "b") << "the book holds the text at once";
  EXPECT_EQ(g.RowCount(), 40);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(m->rowCount(), 1) << "the views go on with the rows they know";
  EXPECT_EQ(paints, 0);
  EXPECT_EQ(v->verticalScrollBar()->value(), 0);

  v->viewport()->repaint();  // an expose while held paints what the book holds
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(m->data(m->index(0, 0)).toString(), "b");

  g.release_updates();
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(m->rowCount(), 40);
  EXPECT_GE(changed.count(), 2);
  EXPECT_EQ(v->currentIndex(), m->index(39, 0));
  EXPECT_GT(v->verticalScrollBar()->value(), 0) << "the selected row brought into view";
  QApplication::processEvents();
  EXPECT_GE(paints, 2);
  const int after = paints, announced = int(changed.count());
  g.setCellText(40, 1, "d");  // released: announced at once again
  EXPECT_EQ(changed.count(), announced + 1);
  QApplication::processEvents();
  EXPECT_GT(paints, after);
}

// A log that grows a row at a time past its view: the view takes each row without laying itself
// out again, so the scroll range, the row header and the newest row in view must still follow,
// also when the row numbers gain a digit, and after the log is cleared.
TEST(F1Book, GrowingLogKeepsItsNewestRowInView) {
  F1Book g;
  g.resize(600, 300);
  g.show();
  QApplication::processEvents();
  QTableView* v = shown_view(g);
  ASSERT_NE(v, nullptr);
  QScrollBar* bar = v->verticalScrollBar();
  for (int r = 1; r <= 1005; ++r) {
    for (int c = 1; c <= 3; ++c) g.setCellText(r, c, QString::number(r * 10 + c));
    g.SelectCell(r, 1);
    g.ShowSelectedCell();
    QApplication::processEvents();
    if (r % 201 != 0 && r != 1005) continue;
    SCOPED_TRACE(r);
    const int row_height = v->verticalHeader()->defaultSectionSize();
    const int in_view = std::max(1, v->viewport()->height() / row_height);
    if (r > in_view) {
      EXPECT_TRUE(bar->isVisible());
      EXPECT_EQ(bar->maximum(), r - in_view);
      EXPECT_EQ(bar->value(), bar->maximum());
    }
    const QRect newest = v->visualRect(v->model()->index(r - 1, 0));
    EXPECT_TRUE(v->viewport()->rect().contains(newest)) << "the newest row is in view";
    const QString number = QString::number(r);
    EXPECT_GE(v->verticalHeader()->width(), v->verticalHeader()->fontMetrics().horizontalAdvance(number))
        << "the row header fits the row numbers";
  }
  g.ClearCells(1, 1, 65536, 27, 3);
  QApplication::processEvents();
  EXPECT_EQ(v->model()->rowCount(), 0);
  EXPECT_EQ(bar->maximum(), 0);
}

// A cell only partly in view is scrolled wholly into it; one wholly in view stays where it is.
TEST(F1Book, ShowSelectedCellBringsAPartlyShownCellIntoView) {
  F1Book g;
  g.setRowCount(100);
  g.setCellText(1, 1, "a");
  g.show();
  QTableView* v = shown_view(g);
  ASSERT_NE(v, nullptr);
  int partly = -1;
  for (int h = 300; h < 360 && partly < 0; ++h) {  // a height that cuts a row
    g.resize(600, h);
    QApplication::processEvents();
    for (int r = 0; r < 100 && partly < 0; ++r) {
      const QRect cell = v->visualRect(v->model()->index(r, 0));
      if (cell.bottom() > v->viewport()->rect().bottom() && cell.top() < v->viewport()->rect().bottom()) partly = r;
    }
  }
  ASSERT_GE(partly, 1) << "a row cut by the viewport's bottom edge";
  g.SelectCell(2, 1);
  g.ShowSelectedCell();
  EXPECT_EQ(v->verticalScrollBar()->value(), 0);
  g.SelectCell(partly + 1, 1);
  g.ShowSelectedCell();
  EXPECT_GT(v->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(v->viewport()->rect().contains(v->visualRect(v->currentIndex())));
}

// A log scrolled a row at a time under a button that lies on it (as "清除" lies on its first
// cell) shows on screen what a fresh painting shows: rows moved, the new row and the selection in
// place. The button at the corner, on the first row further right, and low on the log.
TEST(F1Book, ScrollingUnderACoveringButtonPaintsWhatItShows) {
  for (const QRect& at : {QRect(0, 20, 45, 33), QRect(200, 30, 60, 30), QRect(300, 200, 60, 30)}) {
    SCOPED_TRACE(at.x());
    QWidget top;
    top.resize(500, 260);
    F1Book g(&top);
    g.setGeometry(0, 20, 500, 240);
    auto* cover = new QPushButton(QStringLiteral("清除"), &top);  // made later, so stacked above
    cover->setGeometry(at);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    QTableView* v = shown_view(g);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(QRect(v->viewport()->mapTo(&top, QPoint()), v->viewport()->size()).intersects(at));
    for (int r = 1; r <= 40; ++r) {
      for (int c = 1; c <= 5; ++c) g.setCellText(r, c, QString::number(r * 10 + c));
      g.SelectCell(r, 1);
      g.ShowSelectedCell();
      QApplication::processEvents();
    }
    ASSERT_GT(v->verticalScrollBar()->value(), 0);
    const QImage on_screen = top.screen()->grabWindow(top.winId()).toImage();
    const QImage fresh = top.grab().toImage();
    ASSERT_EQ(on_screen.size(), fresh.size());
    EXPECT_TRUE(on_screen.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32));
  }
}

// The grid's cells look as the style's own delegate paints them: numbers, Chinese text, two
// lines, empty cells, the selected and the focused cell, and in a narrow column numbers elided
// and two-line texts. (A text that does not fit runs on instead: TextRunsOnOverEmptyCells.)
TEST(F1Book, CellsPaintAsTheStyleDoes) {
  Workbook b;
  const QStringList texts{"230.00", "-0.12346", QStringLiteral("电压(V):"), QStringLiteral("有功功率   (W)"),
                          "-1234567890123.25", QStringLiteral("无功功率(Var)\n"), "x\ny"};
  for (int r = 1; r <= 6; ++r)
    for (int c = 1; c <= int(texts.size()); ++c)
      if ((r + c) % 4) b.set_cell(1, r, c, texts[(r + c) % texts.size()]);
  const QStringList narrow{"230.00", "-0.12346", "-1234567890123.25", QStringLiteral("无功功率(Var)\n"), "x\ny"};
  for (int r = 1; r <= int(narrow.size()); ++r) b.set_cell(1, r, 9, narrow[r - 1]);
  b.sheet(1).widths[9] = 40;
  auto render = [&](bool style_delegate) {
    F1Book g;
    g.setBook(b);
    g.resize(1000, 220);
    QTableView* v = shown_view(g);
    if (style_delegate) v->setItemDelegate(new QStyledItemDelegate(v));
    g.show();
    g.SelectCell(3, 3);
    g.setFocus();
    QApplication::processEvents();
    return g.grab().toImage();
  };
  const QImage ours = render(false);
  const QImage style = render(true);
  ASSERT_EQ(ours.size(), style.size());
  EXPECT_TRUE(ours == style);
}

// A text that does not fit runs on over the empty cells to its right, as in a workbook, and is cut
// by the first cell that holds text; numbers and two-line texts keep to their cell. Each row is a
// case; each cell is compared with the same grid without the texts of column 1.
TEST(F1Book, TextRunsOnOverEmptyCells) {
  const QString title = QStringLiteral("1~~50次谐波数据 %   ");
  const QString long_text = QStringLiteral("a text far too long to fit in one cell");
  struct Case {
    const char* what;
    QString first;                 // column 1
    std::map<int, QString> right;  // columns to its right that hold text
    std::vector<int> run_over;     // columns that show part of the first column's text
    std::vector<int> untouched;    // columns that look as without it
  };
  const Case cases[] = {
      {"the harmonics title", title, {}, {2}, {3}},
      {"over two empty cells", long_text, {}, {2, 3}, {}},
      {"cut by a neighbour", long_text, {{2, QStringLiteral("电压")}}, {}, {2, 3}},
      {"cut further right", long_text, {{3, "x"}}, {2}, {3}},
      {"a number", "-1234567890123.25", {}, {}, {2}},
      {"two lines", long_text + "\n" + long_text, {}, {}, {2}},
      {"over the selected cell", long_text, {}, {2, 3}, {}},
  };
  const int selected_row = 7;
  Workbook with, without;
  for (Workbook* b : {&with, &without}) {
    b->sheet(1).widths[1] = 60;
    b->sheet(1).widths[2] = 100;
    b->sheet(1).widths[3] = 100;
    b->sheet(1).min_rows = 10;
    b->sheet(1).cols = 6;
  }
  for (int r = 1; r <= int(std::size(cases)); ++r) {
    with.set_cell(1, r, 1, cases[r - 1].first);
    for (const auto& [col, text] : cases[r - 1].right)
      for (Workbook* b : {&with, &without}) b->set_cell(1, r, col, text);
  }
  std::vector<std::vector<QRect>> rects;
  auto render = [&](const Workbook& b) {
    F1Book g;
    g.setBook(b);
    g.resize(640, 320);
    g.show();
    g.SelectCell(selected_row, 2);
    QApplication::processEvents();
    QTableView* v = shown_view(g);
    rects.assign(std::size(cases) + 1, std::vector<QRect>(5));
    for (int r = 1; r <= int(std::size(cases)); ++r)
      for (int c = 1; c <= 4; ++c) rects[size_t(r)][size_t(c)] = v->visualRect(v->model()->index(r - 1, c - 1));
    return v->viewport()->grab().toImage();
  };
  const QImage shown = render(with);
  const QImage base = render(without);
  ASSERT_EQ(shown.size(), base.size());
  for (int r = 1; r <= int(std::size(cases)); ++r) {
    const Case& c = cases[r - 1];
    SCOPED_TRACE(c.what);
    EXPECT_NE(shown.copy(rects[size_t(r)][1]), base.copy(rects[size_t(r)][1])) << "its own cell shows it";
    for (int col : c.run_over) EXPECT_NE(shown.copy(rects[size_t(r)][size_t(col)]), base.copy(rects[size_t(r)][size_t(col)])) << col;
    for (int col : c.untouched) EXPECT_EQ(shown.copy(rects[size_t(r)][size_t(col)]), base.copy(rects[size_t(r)][size_t(col)])) << col;
  }
}

// A run of text stays as a fresh painting shows it when only some of its cells are painted again:
// the cell it runs over selected, a neighbour that gains or loses text, a text that changes, a
// scroll sideways.
TEST(F1Book, RunsOfTextRepaintWhereTheyChange) {
  QWidget top;
  top.resize(420, 200);
  F1Book g(&top);
  g.setGeometry(0, 0, 420, 200);
  Workbook b;
  b.sheet(1).cols = 12;
  b.sheet(1).min_rows = 8;
  b.sheet(1).widths[1] = 60;
  b.set_cell(1, 2, 1, QStringLiteral("a text far too long to fit in one cell"));
  b.set_cell(1, 4, 2, QStringLiteral("1~~50次谐波数据 %   "));
  g.setBook(b);
  top.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
  QTableView* v = shown_view(g);
  ASSERT_NE(v, nullptr);
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"select a cell it runs over", [&] { g.SelectCell(2, 2); }},
      {"select another", [&] { g.SelectCell(2, 3); }},
      {"a neighbour gains text", [&] { g.setCellText(2, 3, "x"); }},
      {"and loses it", [&] { g.setCellText(2, 3, ""); }},
      {"the text shortens", [&] { g.setCellText(2, 1, QStringLiteral("short but wider")); }},
      {"the text grows", [&] { g.setCellText(2, 1, QStringLiteral("a text far too long to fit in one cell")); }},
      {"the source empties", [&] { g.setCellText(4, 2, ""); }},
      {"scrolled sideways", [&] { v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + 1); }},
      {"and back", [&] { v->horizontalScrollBar()->setValue(0); }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    QApplication::processEvents();
    const QImage on_screen = top.screen()->grabWindow(top.winId()).toImage();
    const QImage fresh = top.grab().toImage();
    ASSERT_EQ(on_screen.size(), fresh.size());
    EXPECT_TRUE(on_screen.convertToFormat(QImage::Format_RGB32) == fresh.convertToFormat(QImage::Format_RGB32));
  }
}

TEST(F1Book, ClickMouseEventsAndTabs) {
  F1Book g;
  g.setBook(two_sheets());
  g.resize(600, 300);
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));

  g.setActiveSheet(2);
  QTableView* v = shown_view(g);
  ASSERT_NE(v, nullptr);
  QSignalSpy click(&g, &F1Book::Click);
  QSignalSpy down(&g, &F1Book::MouseDown);
  QSignalSpy move(&g, &F1Book::MouseMove);
  const QPoint at = v->visualRect(v->model()->index(1, 2)).center();
  QTest::mouseMove(v->viewport(), at);
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
  ASSERT_EQ(click.count(), 1);
  EXPECT_EQ(click.at(0).at(0).toInt(), 2);  // row, then column
  EXPECT_EQ(click.at(0).at(1).toInt(), 3);
  EXPECT_GE(down.count(), 1);
  EXPECT_GE(move.count(), 1);

  // A press on a sheet tab is reported after it switched the sheet.
  QTabBar* tabs = g.findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_TRUE(tabs->isVisible());
  int sheet_at_press = 0;
  QObject::connect(&g, &F1Book::MouseDown, [&] { sheet_at_press = g.ActiveSheet(); });
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  EXPECT_EQ(g.ActiveSheet(), 1);
  EXPECT_EQ(sheet_at_press, 1);

  // Selection, scrolling, focus and height.
  g.setRowCount(2000);
  g.SelectCell(1500, 1);
  g.ShowSelectedCell();
  QTableView* v1 = shown_view(g);
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(v1->currentIndex(), v1->model()->index(1499, 0));
  EXPECT_TRUE(v1->viewport()->rect().intersects(v1->visualRect(v1->currentIndex())));
  g.activateWindow();
  g.setFocus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return v1->hasFocus(); }));
  EXPECT_EQ(g.height_twips(), g.height() * 15);
}

TEST(F1Book, ZoomScalesTextAndWidths) {
  F1Book g;
  g.setBook(two_sheets());
  g.setActiveSheet(2);
  QTableView* v = shown_view(g);
  ASSERT_NE(v, nullptr);
  const qreal pt = v->font().pointSizeF();
  const int row = v->rowHeight(0);
  EXPECT_EQ(v->horizontalHeader()->sizeHint().height(), row) << "the column headings as high as a row";
  EXPECT_EQ(v->horizontalHeader()->sectionSize(2), 150);
  g.setZoomPercent(200);
  EXPECT_EQ(g.ZoomPercent(), 200);
  EXPECT_DOUBLE_EQ(v->font().pointSizeF(), pt * 2);
  EXPECT_EQ(v->horizontalHeader()->sectionSize(2), 300);
  EXPECT_NEAR(v->rowHeight(0), 2 * row, 2) << "rows grow with the text";
  EXPECT_EQ(v->horizontalHeader()->sizeHint().height(), v->rowHeight(0));
  g.setZoomPercent(100);
  EXPECT_DOUBLE_EQ(v->font().pointSizeF(), pt);
  g.setZoomPercent(0);
  EXPECT_GT(g.ZoomPercent(), 0);
}

TEST(F1Book, ReadAndWriteBook) {
  QTemporaryDir dir;
  F1Book g;
  g.setBook(two_sheets());
  const QString path = dir.filePath("data.vts");
  ASSERT_TRUE(g.WriteBook(path, ft_vts).ok);
  EXPECT_TRUE(g.WriteBook(dir.filePath("rec.xlsx"), ft_xls).ok);
  const IoResult bad_type = g.WriteBook(dir.filePath("x.bin"), 5);
  EXPECT_FALSE(bad_type.ok);
  EXPECT_FALSE(bad_type.error.isEmpty());
  EXPECT_FALSE(QFile::exists(dir.filePath("x.bin")));

  F1Book other;
  other.setCellText(4, 4, "old");
  const IoResult missing = other.ReadBook(dir.filePath("none.vts"));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(other.CellText(4, 4), "old");
  ASSERT_TRUE(other.ReadBook(path).ok);
  EXPECT_TRUE(other.book() == g.book());
  EXPECT_EQ(other.CellText(4, 4), "");
  other.setActiveSheet(2);
  EXPECT_EQ(other.CellText(2, 3), "230.00");
}

// Filling a full log costs what its cells cost: eight times the rows, about eight times the time.
TEST(F1Book, FillingTheLogStaysProportionate) {
  auto fill = [](int rows) {
    F1Book g;
    g.resize(900, 400);
    g.show();
    const double cpu0 = testsupport::thread_cpu_ms();  // the cost, not the machine's load
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= 27; ++c) g.setCellText(r, c, QString::number(r + c * 0.01, 'f', 2));
      if (r % 1024 == 0) {
        g.SelectCell(r, 1);
        g.ShowSelectedCell();
        QCoreApplication::processEvents();
      }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(g.RowCount(), rows);
    EXPECT_EQ(g.book().sheet(1).cells.size(), size_t(rows) * 27);
    return testsupport::thread_cpu_ms() - cpu0;
  };
  const double eighth = fill(8192);
  const double full = fill(65536);
  std::cout << "fill 8192 x 27: " << eighth << " ms, 65536 x 27: " << full << " ms\n";
  EXPECT_LT(full, 24 * eighth + 2000);

  // A far cell costs one cell, not the sheet's extent up to it.
  F1Book g;
  const double cpu0 = testsupport::thread_cpu_ms();
  g.setCellText(1000000, 300, "far");
  EXPECT_EQ(g.book().sheet(1).cells.size(), 1u);
  EXPECT_EQ(g.CellText(1000000, 300), "far");
  const double far_ms = testsupport::thread_cpu_ms() - cpu0;
  std::cout << "far cell: " << far_ms << " ms\n";
  EXPECT_LT(far_ms, 5000);
}
