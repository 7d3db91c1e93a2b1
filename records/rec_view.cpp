/*
 * Derives what the detail panel and the chart take from the record list. rec_panel_texts turns one
 * list row into panel cell writes: linked cells, standard name, mode name, then 100 harmonics. The
 * point functions map chart points to list cells and rows.
 */
#include "records/rec_view.h"

#include "core/format.h"
#include "core/number_scan.h"

namespace meter {

namespace {

// Voltage harmonic orders 1 to 50 sit in list columns 37 to 86, and current orders in 87 to 136.
constexpr int kVoltHarmCol = 37;
constexpr int kCurrHarmCol = 87;
constexpr int kOrders = 50;

QString panel_harmonic(int i, const QString& text) {
  const std::optional<double> v = number_text_value(text.toStdString());
  // When the whole text is a number it is shown with two decimals; any other text is kept
  // unchanged after the order prefix.
  return fmt(i + 1, QStringLiteral("00:")) + (v ? fmt(*v, QStringLiteral("######0.00")) : text);
}

}  // namespace

QString rec_mode_name(const QString& text) {
  static const QString names[] = {QStringLiteral("RMS"), QStringLiteral("AC"),
                                  QStringLiteral("DC"), QStringLiteral("V-MEAN")};
  // Only the exact texts "0" to "3" match, so " 1" or "01" give an empty name.
  for (int k = 0; k < 4; ++k)
    if (text == QString::number(k)) return names[k];
  return {};
}

std::optional<QString> rec_standard_name(StandardRule rule, const QString& text) {
  double v = 0;
  if (rule == StandardRule::whole_number) {
    const std::optional<double> whole = number_text_value(text.toStdString());
    if (!whole) return std::nullopt;
    v = *whole;
  } else {
    v = lead_num(text);
  }
  // Zero and negative values give "IEC". Under whole_number, text that is not entirely a number
  // gives nothing, and the panel cell keeps its text.
  return v > 0 ? QStringLiteral("CSA") : QStringLiteral("IEC");
}

CellPos rec_panel_harmonic(int channel, int i) {
  // Six orders fill a row. Voltage uses rows 14 to 22 and current rows 24 to 32, and order 14 (i =
  // 13) lands in column 3 of row 16 or 26.
  return {14 + 10 * channel + i / 6, 2 + i % 6};
}

std::vector<CellWrite> rec_panel_texts(const RecModel& m, const std::function<QString(int)>& list) {
  std::vector<CellWrite> out;
  for (const PanelLink& l : m.panel.links) out.push_back({l.cell.row, l.cell.col, list(l.list_col)});
  if (const auto name = rec_standard_name(m.panel.standard_rule, list(kStandardCol)))
    out.push_back({m.panel.standard.row, m.panel.standard.col, *name});
  out.push_back({m.panel.mode.row, m.panel.mode.col, rec_mode_name(list(kModeCol))});
  for (int i = 0; i < kOrders; ++i) {
    for (int c = 0; c < 2; ++c) {
      const CellPos pos = rec_panel_harmonic(c, i);
      out.push_back({pos.row, pos.col, panel_harmonic(i, list((c ? kCurrHarmCol : kVoltHarmCol) + i))});
    }
  }
  return out;
}

// Integer division drops a trailing partial record.
int32_t rec_points(const RecModel& m, int32_t row_count) { return row_count / m.rows; }

CellPos rec_point_cell(const RecModel& m, int s, int32_t p) {
  const RecSeries& series = m.chart.series[size_t(s)];
  // With one row a record and series row 0, point p reads list row p + 1.
  return {int(m.rows * p + 1 + series.row), series.col};
}

int32_t rec_click_row(const RecModel& m, int32_t p) { return m.rows * p + 1; }

}  // namespace meter
