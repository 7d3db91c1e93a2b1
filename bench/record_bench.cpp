// Record window bench against the simulated meter on a pty: full fetches at 115200 baud
// against their wire time, tessra's three-phase records among them; a list of 10^4 records of 548 bytes: the fetch without the wire,
// the chart redraw and a row click, each by how long it blocks the window; the export against
// libxlsxwriter alone on the same cells. The output ends with one line per target:
// "target NAME VALUE LIMIT ok|missed". With --shots DIR it only saves screenshots of the window
// after a fetch.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <malloc.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/korvin/tables.h"
#include "apps/tessra/tables.h"
#include "apps/velmar/tables.h"
#include "core/number_scan.h"
#include "core/program_folder.h"
#include "link/link.h"
#include "records/frm_data.h"
#include "sim/meter_sim.h"
#include "widgets/chart/pego.h"
#include "widgets/dialogs/script_seam.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"

using namespace meter;

namespace {

struct Target {
  std::string name;
  double value;
  double limit;  // the value may not exceed it
};
std::vector<Target> targets;

double heap_mb() { return double(mallinfo2().uordblks) / (1 << 20); }

std::unique_ptr<sim::MeterSim> start_meter(int baud, int records, int length,
                                           sim::Model model = sim::Model::velmar) {
  sim::Options o;
  o.model = model;
  o.baud = baud;
  o.records = records;
  o.record_length = length;
  auto s = std::make_unique<sim::MeterSim>(o);
  QString err;
  if (!s->start(&err)) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(err));
    std::exit(1);
  }
  MeterLink& link = MeterLink::instance();
  link.link_mode = LinkMode::serial;
  link.com_set = {1, 1, 115200, 0, 0, 0};
  const QString device = s->link_path();
  link.set_port_resolver([device](int) { return device; });
  return s;
}

// Seconds the meter's requests and replies take on the wire at the baud rate, 10 bits a byte.
double wire_seconds(const sim::MeterSim& s, int baud, bool requests) {
  int64_t bytes = 0;
  for (const sim::Request& r : s.requests()) {
    bytes += r.function == 16 ? 8 : 2 * r.count + 5;
    if (requests) bytes += r.frame.size();
  }
  return double(bytes) * 10 / baud;
}

// The ticks of a 10 ms timer while a step runs; a gap between two ticks is how long the window
// was blocked.
class TickLog {
 public:
  TickLog() {
    clock_.start();
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_.push_back(clock_.elapsed()); });
  }
  qint64 now() const { return clock_.elapsed(); }
  // Runs step from the event loop and lets the window repaint afterwards.
  void run(const std::function<void()>& step) {
    ticks_ = {now()};
    timer_.start();
    QEventLoop loop;
    QTimer::singleShot(20, [&] {
      step();
      QTimer::singleShot(200, &loop, &QEventLoop::quit);
    });
    loop.exec();
    timer_.stop();
  }
  // The longest gap that ends after `from` and begins before `to` (ms).
  double worst(qint64 from = 0, qint64 to = INT64_MAX) const {
    double w = 0;
    for (size_t i = 1; i < ticks_.size(); ++i)
      if (ticks_[i] > from && ticks_[i - 1] < to) w = std::max(w, double(ticks_[i] - ticks_[i - 1]));
    return w;
  }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  std::vector<qint64> ticks_;
};

frm_data& open_window(const Model& model) {
  frm_data& w = frm_data::get(model);
  w.show();
  return w;
}

// One fetch press; the seconds it takes.
double fetch(frm_data& w) {
  QElapsedTimer t;
  t.start();
  w.Command1_Click(0);
  return double(t.nsecsElapsed()) / 1e9;
}

bool fetched(const ScriptSeam& seam, int n) {
  const ScriptSeam::Asked* last = seam.last();
  return last && last->text.startsWith(QStringLiteral("召测数据：%1,").arg(n));
}

// The programs' data.vts lies beside each program in the build tree.
void program_folder(const Model& model) {
  const QString app = QString::fromLatin1(model.name).section('_', 0, 0);
  set_program_folder(QDir(QCoreApplication::applicationDirPath()).filePath("../apps/" + app));
}

sim::Model sim_model(const Model& model) { return &model == &kTessra ? sim::Model::tessra : sim::Model::velmar; }

void paced_fetch(ScriptSeam& seam, int n, int length, const Model& model = kVelmar, std::string name = {}) {
  constexpr int kBaud = 115200;
  auto meter = start_meter(kBaud, n, length, sim_model(model));
  program_folder(model);
  frm_data& w = open_window(model);
  seam.clear();
  seam.answer(true);  // the estimate question, where it comes
  const double s = fetch(w);
  const bool ok = fetched(seam, n);
  const double wire = wire_seconds(*meter, kBaud, true);
  const double replies = wire_seconds(*meter, kBaud, false);
  std::printf("(a) %d records of %d bytes at %d baud: %s in %.2f s, %zu requests; wire %.2f s "
              "(replies alone %.2f s), ratio %.3f\n",
              n, length, kBaud, ok ? "fetched" : "FAILED", s, meter->requests().size(), wire, replies, s / wire);
  if (name.empty()) name = "fetch_wire_ratio_" + std::to_string(n) + "x" + std::to_string(length);
  targets.push_back({name, ok ? s / wire : 1e9, 1.05});
  w.close();
  program_folder(kVelmar);
}

// The list's cells as libxlsxwriter alone writes them: numbers with a format that keeps their
// decimals, other texts as strings, the headings and widths first.
struct XCell {
  int row, col;
  std::string text;
  bool number;
  double value;
  int decimals;
};

double xlsxwriter_alone(const Sheet& sh, const QString& path) {
  std::vector<XCell> cells;
  sh.cells.for_each([&](int32_t row, int32_t col, std::string_view text) {
    const std::optional<double> v = number_text_value(text);
    const size_t point = text.find('.');
    const int decimals = point == std::string::npos ? 0 : int(text.size() - point - 1);
    cells.push_back({row, col, std::string(text), bool(v), v.value_or(0), decimals});
  });
  QElapsedTimer t;
  t.start();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, sh.name.toUtf8().constData());
  for (const auto& [col, px] : sh.widths) worksheet_set_column_pixels(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), uint32_t(px), nullptr);
  lxw_format* bold = workbook_add_format(wb);
  format_set_bold(bold);
  for (const auto& [col, text] : sh.headings) worksheet_write_string(ws, 0, lxw_col_t(col - 1), text.toUtf8().constData(), bold);
  std::vector<lxw_format*> formats;
  for (const XCell& c : cells) {
    if (!c.number) {
      worksheet_write_string(ws, lxw_row_t(c.row), lxw_col_t(c.col - 1), c.text.c_str(), nullptr);
      continue;
    }
    if (c.decimals >= int(formats.size())) formats.resize(size_t(c.decimals) + 1, nullptr);
    lxw_format*& f = formats[size_t(c.decimals)];
    if (!f) {
      f = workbook_add_format(wb);
      format_set_num_format(f, (c.decimals ? "0." + std::string(size_t(c.decimals), '0') : std::string("0")).c_str());
    }
    worksheet_write_number(ws, lxw_row_t(c.row), lxw_col_t(c.col - 1), c.value, f);
  }
  workbook_close(wb);
  return double(t.nsecsElapsed()) / 1e9;
}

void big_list(ScriptSeam& seam) {
  constexpr int kRecords = 10000;
  auto meter = start_meter(0, kRecords, 548);
  frm_data& w = open_window(kVelmar);
  TickLog ticks;
  ticks.run([] {});  // the window's first paint
  seam.clear();
  seam.answer(true);  // the estimate question
  const double heap0 = heap_mb();
  double secs = 0;
  qint64 last_block = 0;  // when the last block read ended: then the fetch's end begins
  const QMetaObject::Connection watch = QObject::connect(&MeterLink::instance(), &MeterLink::transaction_finished,
                                                         [&] { last_block = ticks.now(); });
  ticks.run([&] { secs = fetch(w); });
  QObject::disconnect(watch);
  const bool ok = fetched(seam, kRecords);
  const double fill_block = ticks.worst(0, last_block);
  const double end_block = ticks.worst(last_block);
  std::printf("(b) %d records of 548 bytes, unpaced meter: %s in %.2f s (%.2f ms a record), "
              "list %d rows, heap +%.1f MB\n",
              kRecords, ok ? "fetched" : "FAILED", secs, 1000 * secs / kRecords, w.F1Book1->RowCount(), heap_mb() - heap0);
  std::printf("    longest block of the window while the list fills %.0f ms; at the fetch's end (re_chart "
              "from 3 points to %d) %.0f ms\n", fill_block, w.Pego1->PointCount(), end_block);
  targets.push_back({"fetch_block_ms", ok ? fill_block : 1e9, 100});
  targets.push_back({"re_chart_block_ms", ok ? end_block : 1e9, 100});

  ticks.run([&] { w.re_chart(); });
  std::printf("    re_chart again over the same points blocks %.0f ms\n", ticks.worst());
  ticks.run([&] { emit w.F1Book1->Click(kRecords / 2, 3); });
  std::printf("    row click into the panel blocks %.0f ms\n", ticks.worst());
  targets.push_back({"row_click_block_ms", ticks.worst(), 100});

  QElapsedTimer t;
  QTemporaryDir dir;
  const QString ours_path = dir.filePath("ours.xlsx");
  t.start();
  const IoResult written = w.F1Book1->WriteBook(ours_path, ft_xls);
  const double ours = double(t.nsecsElapsed()) / 1e9;
  const double alone = xlsxwriter_alone(w.F1Book1->book().sheet(1), dir.filePath("alone.xlsx"));
  std::printf("(c) export of %d rows x 137: %s in %.2f s, libxlsxwriter alone %.2f s, ratio %.3f\n", kRecords,
              written ? "written" : qPrintable("FAILED " + written.error), ours, alone, ours / alone);
  targets.push_back({"export_ratio", written ? ours / alone : 1e9, 1.2});
  w.close();
}

// The window after a fetch, with a row copied into the panel.
void shots(ScriptSeam& seam, const QString& dir) {
  struct Shot {
    const Model* model;
    int records, length, row;
    const char* file;
    bool design_size;  // shown at its design size, not maximised over the whole screen
  };
  for (const Shot& s : {Shot{&kVelmar, 300, 112, 12, "record-window.png", false},
                        Shot{&kKorvin, 120, 548, 7, "record-window-korvin.png", false},
                        Shot{&kTessra, 120, 1732, 5, "record-window-tessra.png", true}}) {
    auto meter = start_meter(0, s.records, s.length, sim_model(*s.model));
    program_folder(*s.model);
    frm_data& w = open_window(*s.model);
    if (s.design_size) {
      w.showNormal();
      w.resize(twips(s.model->records.form.w), twips(s.model->records.form.h));
    }
    seam.clear();
    fetch(w);
    emit w.F1Book1->Click(s.row, 1);
    w.F1Book1->SelectCell(s.row, 1);
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    const QString path = QDir(dir).filePath(s.file);
    // A palette of 256 colours keeps the PNG small; the window has few colours.
    const QImage image = w.grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    std::printf("%s: %s\n", qPrintable(path), image.save(path) ? "saved" : "NOT SAVED");
    w.close();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  program_folder(kVelmar);
  ScriptSeam& seam = ScriptSeam::install();
  if (argc > 2 && QString::fromLatin1(argv[1]) == "--shots") {
    shots(seam, QString::fromLocal8Bit(argv[2]));
    return 0;
  }
  paced_fetch(seam, 1170, 112);
  paced_fetch(seam, 2000, 548);
  // A full page of 1732-byte records: its 75 requests of 866 registers, then page 2's first.
  paced_fetch(seam, 75, 1732, kTessra, "fetch_wire_ratio_rec1732");
  big_list(seam);
  for (const Target& t : targets)
    std::printf("target %s %.3f %.3f %s\n", t.name.c_str(), t.value, t.limit, t.value <= t.limit ? "ok" : "missed");
  return 0;
}
