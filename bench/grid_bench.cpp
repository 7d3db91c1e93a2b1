// Grid and chart bench: the reading log filled a reading at a time with its view shown, its
// export beside libxlsxwriter alone, clearing it, the trend chart's appends, and a full record
// list. Prints times, the heap each step adds, how long each blocks the window, and one line per
// target.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <malloc.h>
#include <time.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/number_scan.h"
#include "widgets/chart/pego.h"
#include "widgets/grid/f1book.h"

using namespace meter;

namespace {

constexpr int kLogRows = 65535;  // rows 2 to 65536 below the header
constexpr int kLogCols = 27;
constexpr int kListRows = 20000;
constexpr int kListCols = 137;
constexpr int kTrendPoints = 6000;

double heap_mb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Processor time of this thread: what a step costs, whatever else the machine runs meanwhile.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The largest gap between the ticks of a 10 ms timer while a step runs: how long the step keeps
// the window from answering.
class BlockWatch {
 public:
  BlockWatch() {
    timer_.setInterval(10);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
  }
  void start() {
    worst_ = 0;
    last_ = now_ms();
    timer_.start();
  }
  double stop() {
    tick();
    timer_.stop();
    return worst_;
  }

 private:
  void tick() {
    const double t = now_ms();
    worst_ = std::max(worst_, t - last_);
    last_ = t;
  }
  QTimer timer_;
  double last_ = 0;
  double worst_ = 0;
};

struct Spread {
  double median = 0;
  double worst = 0;
  size_t worst_at = 0;  // index of the worst step
};

Spread spread(std::vector<double> ms) {
  if (ms.empty()) return {};
  const size_t at = size_t(std::max_element(ms.begin(), ms.end()) - ms.begin());
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back(), at};
}

// Texts as the windows write them: values in their patterns, a time stamp in the first column.
class Texts {
 public:
  QString value(int col) {
    static const double scales[] = {230, 1.2, 280, 40, 290, 0.98, 12, 50, 50, 325, -325, 1.7, -1.7};
    const double v = scales[col % 13] * (1 + noise_(rng_)) * (col > 20 ? 90 : 1);
    return fmt(v, col == 3 || col == 7 ? QStringLiteral("######0.00000") : QStringLiteral("######0.00"));
  }
  QString stamp(int row) {
    return QStringLiteral("03-%1 %2:%3:%4")
        .arg(2 + row / 86400, 2, 10, QChar('0'))
        .arg(row / 3600 % 24, 2, 10, QChar('0'))
        .arg(row / 60 % 60, 2, 10, QChar('0'))
        .arg(row % 60, 2, 10, QChar('0'));
  }
  std::vector<QString> log_row(int row) {
    std::vector<QString> out{stamp(row)};
    for (int c = 2; c <= kLogCols; ++c) out.push_back(value(c));
    return out;
  }

 private:
  std::mt19937 rng_{7};
  std::uniform_real_distribution<double> noise_{-0.01, 0.01};
};

void show(QWidget& w, int width, int height) {
  w.resize(width, height);
  w.show();
  QApplication::processEvents();
}

struct LogFill {
  Spread row;
  double total_ms = 0;
  double mb = 0;
  double blocked_ms = 0;
};

// A reading's log row: 27 cells, the row selected and scrolled into view, events processed.
LogFill fill_log(F1Book& log, BlockWatch& watch) {
  Texts texts;
  std::vector<double> per_row;
  per_row.reserve(kLogRows);
  const double mb0 = heap_mb();
  watch.start();
  const double t0 = now_ms();
  for (int r = 2; r <= kLogRows + 1; ++r) {
    const std::vector<QString> cells = texts.log_row(r);
    const double t = now_ms();
    for (int c = 1; c <= kLogCols; ++c) log.setCellText(r, c, cells[size_t(c - 1)]);
    log.SelectCell(r, 1);
    log.ShowSelectedCell();
    QApplication::processEvents();
    per_row.push_back(now_ms() - t);
  }
  LogFill out;
  out.total_ms = now_ms() - t0;
  out.blocked_ms = watch.stop();
  out.mb = heap_mb() - mb0;
  out.row = spread(std::move(per_row));
  return out;
}

struct Took {
  double wall_ms = 0;
  double cpu_ms = 0;
};

// The same cells through libxlsxwriter alone: numbers with the format of their shown decimals.
Took library_alone(const Sheet& sh, const QString& path) {
  struct Cell {
    lxw_row_t row;
    lxw_col_t col;
    bool number;
    double value;
    std::string text;
    std::string format;
  };
  std::vector<Cell> cells;
  sh.cells.for_each([&](int32_t row, int32_t col, std::string_view text) {
    Cell c{lxw_row_t(row - 1), lxw_col_t(col - 1), false, 0, std::string(text), {}};
    if (const auto v = number_text_value(text)) {
      c.number = true;
      c.value = *v;
      const size_t point = text.find('.');
      c.format = point == std::string_view::npos ? "0" : "0." + std::string(text.size() - point - 1, '0');
    }
    cells.push_back(std::move(c));
  });
  const double t0 = now_ms(), c0 = cpu_ms();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(path.toUtf8().constData(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, sh.name.toUtf8().constData());
  for (const auto& [col, px] : sh.widths)
    worksheet_set_column_pixels(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), uint32_t(px), nullptr);
  lxw_format* wrap = workbook_add_format(wb);
  format_set_text_wrap(wrap);
  std::map<std::string, lxw_format*> formats;
  for (const Cell& c : cells) {
    if (c.number) {
      lxw_format*& f = formats[c.format];
      if (!f) {
        f = workbook_add_format(wb);
        format_set_num_format(f, c.format.c_str());
      }
      worksheet_write_number(ws, c.row, c.col, c.value, f);
    } else {
      worksheet_write_string(ws, c.row, c.col, c.text.c_str(), c.text.find('\n') == std::string::npos ? nullptr : wrap);
    }
  }
  if (workbook_close(wb) != LXW_NO_ERROR) {
    std::fprintf(stderr, "library export failed\n");
    std::exit(1);
  }
  return {now_ms() - t0, cpu_ms() - c0};
}

struct Trend {
  Spread point;
  double blocked_ms = 0;
};

// The trend chart as the main window sets it up; each point appended as a reading does.
Trend trend() {
  Pego chart;
  chart.setSeriesCount(2);
  chart.setPointCount(2000);
  chart.setSeriesLabel(0, QStringLiteral("电压"));
  chart.setSeriesLabel(1, QStringLiteral("电流"));
  chart.setSeriesColor(0, 0x0000FF);
  chart.setSeriesColor(1, 0xFF0000);
  chart.setVisiblePoints(201);
  show(chart, 760, 300);
  chart.ChartAction(0);
  Texts texts;
  BlockWatch watch;
  std::vector<double> per_point;
  watch.start();
  for (int k = 0; k < kTrendPoints; ++k) {
    const float u = texts.value(2).toFloat(), i = texts.value(3).toFloat();
    const double t = now_ms();
    chart.append_label(texts.stamp(k).right(8));
    chart.append_point({u, i});
    chart.ChartAction(0);
    QApplication::processEvents();
    per_point.push_back(now_ms() - t);
  }
  return {spread(std::move(per_point)), watch.stop()};
}

struct ListFill {
  Spread row;
  double total_ms = 0;
  double mb = 0;
};

// A record list: rows of 137 cells as a fetch writes them, events processed every page.
ListFill fill_list() {
  F1Book list;
  show(list, 900, 400);
  Texts texts;
  std::vector<double> per_row;
  const double mb0 = heap_mb();
  const double t0 = now_ms();
  for (int r = 1; r <= kListRows; ++r) {
    std::vector<QString> cells;
    for (int c = 1; c <= kListCols; ++c) cells.push_back(c == 1 ? QString::number(r) : texts.value(c));
    const double t = now_ms();
    for (int c = 1; c <= kListCols; ++c) list.setCellText(r, c, cells[size_t(c - 1)]);
    if (r % 20 == 0) QApplication::processEvents();
    per_row.push_back(now_ms() - t);
  }
  ListFill out;
  out.total_ms = now_ms() - t0;
  out.mb = heap_mb() - mb0;
  out.row = spread(std::move(per_row));
  return out;
}

void target(const char* name, double value, double limit) {
  std::printf("target %s %.3f %.3f %s\n", name, value, limit, value <= limit ? "ok" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Q_INIT_RESOURCE(main);
  QTemporaryDir dir;

  F1Book log;
  if (!log.ReadBook(QStringLiteral(":/main/design/log.vts"))) {
    std::fprintf(stderr, "no log design\n");
    return 1;
  }
  show(log, 900, 400);
  BlockWatch watch;
  const LogFill fill = fill_log(log, watch);
  std::printf("log fill: %d rows x %d, %.0f ms, per row median %.3f ms, worst %.1f ms (row %zu), blocks %.1f ms, "
              "heap +%.1f MB\n",
              kLogRows, kLogCols, fill.total_ms, fill.row.median, fill.row.worst, fill.row.worst_at + 2, fill.blocked_ms,
              fill.mb);

  // Best of four each, taken in turns, compared by processor time so that a busy moment of the
  // machine weighs on neither.
  const QString ours_path = dir.filePath("log.xlsx");
  const double mb0 = heap_mb();
  Took ours{1e300, 1e300}, library{1e300, 1e300};
  double export_blocked = 0;
  const auto run_library = [&] {
    const Took lib = library_alone(log.book().sheet(1), dir.filePath("library.xlsx"));
    library = {std::min(library.wall_ms, lib.wall_ms), std::min(library.cpu_ms, lib.cpu_ms)};
  };
  for (int k = 0; k < 4; ++k) {
    if (k % 2) run_library();  // either goes first in turn
    watch.start();
    const double t0 = now_ms(), c0 = cpu_ms();
    const IoResult written = log.WriteBook(ours_path, ft_xls);
    ours = {std::min(ours.wall_ms, now_ms() - t0), std::min(ours.cpu_ms, cpu_ms() - c0)};
    export_blocked = std::max(export_blocked, watch.stop());
    if (!written) {
      std::fprintf(stderr, "export failed: %s\n", qPrintable(written.error));
      return 1;
    }
    if (k % 2 == 0) run_library();
  }
  const double export_mb = heap_mb() - mb0;
  std::printf("export: %.0f ms, processor %.0f ms (library alone %.0f ms, processor %.0f ms; best of 4), "
              "blocks %.0f ms, heap %+.1f MB after\n",
              ours.wall_ms, ours.cpu_ms, library.wall_ms, library.cpu_ms, export_blocked, export_mb);

  const double mb1 = heap_mb();
  watch.start();
  const double t1 = now_ms();
  log.ClearCells(2, 1, 65536, kLogCols, 3);
  QApplication::processEvents();
  const double clear_ms = now_ms() - t1;
  std::printf("clear: %.1f ms, blocks %.1f ms, heap %+.1f MB\n", clear_ms, watch.stop(), heap_mb() - mb1);

  const Trend chart = trend();
  std::printf("trend: %d points, per point median %.3f ms, worst %.1f ms (point %zu), blocks %.1f ms\n",
              kTrendPoints, chart.point.median, chart.point.worst, chart.point.worst_at, chart.blocked_ms);

  const ListFill list = fill_list();
  std::printf("record list: %d rows x %d, %.0f ms, per row median %.3f ms, worst %.1f ms, heap +%.1f MB\n",
              kListRows, kListCols, list.total_ms, list.row.median, list.row.worst, list.mb);

  target("log_row_median_ms", fill.row.median, 1);
  target("log_row_worst_ms", fill.row.worst, 16);
  target("trend_point_ms", chart.point.median, 2);
  target("export_vs_library", ours.cpu_ms / library.cpu_ms, 1.2);
  target("log_cells_mb", fill.mb, 30);
  target("record_list_mb", list.mb, 60);
  return 0;
}
