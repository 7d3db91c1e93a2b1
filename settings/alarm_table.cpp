/*
 * Paints the alarm table: the heading line, one caption a row, an outline and one vertical line.
 * cell() gives each cell's rectangle in the widget's own pixels. The settings window uses it to
 * lay the row controls over the painted table.
 */
#include "settings/alarm_table.h"

#include <QPainter>

#include "widgets/draw/geometry.h"

namespace meter {

namespace {

constexpr int kBoxSpace = 300;  // twips before a row caption: the row's selection box stands there

// The table's width is the sum of the four column widths.
int table_w(const AlarmTable& t) { return t.col_w[0] + t.col_w[1] + t.col_w[2] + t.col_w[3]; }

}  // namespace

AlarmTableLabel::AlarmTableLabel(const AlarmTable& table, const QStringList& rows, QWidget* parent)
    : QWidget(parent), table_(table), rows_(rows) {
  setObjectName(QStringLiteral("Label3"));
  // One pixel in twips is added to width and height so the outline's right and bottom edges still
  // fall inside the widget.
  place(this, table.left, table.top, table_w(table) + kTwipsPerPixel, table.line_h * int(rows.size() + 1) + kTwipsPerPixel);
}

QRect AlarmTableLabel::cell(int k, int c) const {
  int left = 0;
  // A cell's left edge is the sum of the widths of the columns before it. Column 2 starts at
  // col_w[0] + col_w[1].
  for (int i = 0; i < c; ++i) left += table_.col_w[size_t(i)];
  return twips_rect(left, k * table_.line_h, table_.col_w[size_t(c)], table_.line_h);
}

void AlarmTableLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  static const char* heading[] = {"报警设置", "使能", "上限值", "下限值"};
  for (int c = 0; c < 4; ++c) p.drawText(cell(0, c), Qt::AlignCenter, QString::fromUtf8(heading[c]));
  for (int k = 0; k < rows_.size(); ++k)
    p.drawText(cell(k + 1, 0).adjusted(twips(kBoxSpace), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, rows_[k]);
  // The outline spans from the heading's first cell to column 3 of the last row.
  const QRect all = cell(0, 0).united(cell(int(rows_.size()), 3));
  p.drawRect(all);
  // Only column 0 gets a dividing line; the other columns share one open area.
  const int x = cell(0, 0).right() + 1;
  p.drawLine(x, all.top(), x, all.bottom() + 1);
}

}  // namespace meter
