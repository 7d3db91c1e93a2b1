// Patrol bench ([seconds] [picture.png]): the main window's patrol at delay 0 against the simulated meter paced at
// 115200 baud, its live values moving, beside the rate the wire allows (the reply's bytes at 10
// bits a byte; requests on a pty arrive at once). Prints readings a second, processor time per
// reading, the longest gap of a 10 ms timer and the window's repaint passes beside it, and how a
// reading's time splits between the wire, the link alone and the window; then one line per target:
// "target NAME VALUE LIMIT ok|missed". The link alone on the same port, opened and closed around
// each read as the patrol has it, runs between the patrol's seconds: the rate a window costing
// nothing would reach on this machine at this time.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>

#include "apps/velmar/tables.h"
#include "bench/main_window_bench.h"
#include "link/link.h"
#include "main/frm_main.h"
#include "main/frm_press.h"
#include "sim/meter_sim.h"

using namespace meter;

namespace {

constexpr int kBaud = 115200;
constexpr int kLive = 0x100;

int live_reads(const sim::MeterSim& s) {
  int n = 0;
  for (const sim::Request& r : s.requests())
    if (r.function == 3 && r.start == kLive) ++n;
  return n;
}

// Reads the live block through the link alone for a span: the reads and the seconds they took.
std::pair<int, double> link_alone(int ms) {
  MeterLink& link = MeterLink::instance();
  int n = 0;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    if (link.TX(kLive, tp_float, 54).ok) ++n;
  return {n, t.nsecsElapsed() / 1e9};
}

void wait_ms(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

  sim::Options o;
  o.baud = kBaud;
  o.live_motion = true;  // values that move, as a live meter's do: cells, log and chart all change
  sim::MeterSim meter(o);
  QString err;
  if (!meter.start(&err)) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(err));
    return 1;
  }
  QTemporaryDir dir;
  bench::use_simulated_meter(dir, meter);

  frm_main w(kVelmar);
  w.Form_Load();
  w.show();
  MeterLink::instance().com_set[2] = kBaud;

  int longest_gap = 0;
  QElapsedTimer tick_clock;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest_gap = std::max(longest_gap, int(tick_clock.restart()));
  });

  w.Check1->setChecked(true);
  w.Text3->setText(QStringLiteral("0"));
  w.Command1_Click(0);
  wait_ms(1000);  // warm-up: page check, first readings, the busy dialog shown
  w.Command1_Click(0);
  wait_ms(200);

  // A second of patrol, then half a second of the link alone, and so on: the machine's drift
  // touches both alike. Each patrol second is counted from its first readings on.
  bench::PaintCount paints(&w);
  double secs = 0, cpu = 0, link_secs = 0;
  int reads = 0, link_reads = 0, passes = 0, painted = 0;
  for (int round = 0; round < seconds; ++round) {
    w.Command1_Click(0);
    wait_ms(150);
    const int reads0 = live_reads(meter), passes0 = paints.passes, painted0 = paints.paints;
    const double cpu0 = bench::thread_cpu_ms();
    QElapsedTimer wall;
    wall.start();
    tick_clock.start();
    ticker.start();
    wait_ms(1000);
    ticker.stop();
    secs += wall.nsecsElapsed() / 1e9;
    cpu += bench::thread_cpu_ms() - cpu0;
    reads += live_reads(meter) - reads0;
    passes += paints.passes - passes0;
    painted += paints.paints - painted0;
    w.Command1_Click(0);  // "停止"
    while (MeterLink::instance().operation_running() || MeterLink::instance().in_transaction()) wait_ms(1);
    const auto [n, s] = link_alone(500);
    link_reads += n;
    link_secs += s;
  }
  if (argc > 2) w.grab().save(QString::fromLocal8Bit(argv[2]));  // the window after the patrol
  wait_ms(1100);         // the busy dialog goes
  const double link_rate = link_reads / link_secs;

  const double reply_bytes = 2 * 54 + 5;
  const double wire_rate = kBaud / (10.0 * reply_bytes);
  const double rate = reads / secs;
  std::printf("patrol at delay 0, %d baud, %.1f s: %d readings, %.1f/s; wire allows %.1f/s\n", kBaud,
              secs, reads, rate, wire_rate);
  std::printf("processor time per reading %.2f ms; longest 10 ms timer gap %d ms\n",
              reads ? cpu / reads : 0.0, longest_gap);
  std::printf("repaint passes per reading %.2f, paint events %.1f\n", reads ? double(passes) / reads : 0.0,
              reads ? double(painted) / reads : 0.0);
  std::printf("link alone, port per read: %.1f/s (%.3f of the wire's rate); patrol %.3f of the link's\n",
              link_rate, link_rate / wire_rate, rate / link_rate);
  std::printf("of a reading: wire %.2f ms, the link's own %.2f ms (port opened and closed, the simulator's "
              "turnaround), the window's %.2f ms\n", 1e3 / wire_rate, 1e3 / link_rate - 1e3 / wire_rate,
              1e3 / rate - 1e3 / link_rate);
  std::printf("target patrol_rate_ratio %.3f %.3f %s\n", rate / wire_rate, 0.8,
              rate / wire_rate >= 0.8 ? "ok" : "missed");
  frm_press::unload();
  return 0;
}
