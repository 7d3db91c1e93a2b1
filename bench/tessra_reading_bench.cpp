// Tessra reading bench: one live reading of tessra_modbus's main window (four blocks of 52
// registers, the serial port opened and closed per transaction) against the simulated meter
// paced at 115200 baud, beside its wire time (the four replies' bytes at 10 bits a byte; requests
// on a pty arrive at once). Prints the time per reading, the processor time of the window's
// thread, the longest gap of a 10 ms timer and the window's repaint passes beside it, and how a
// reading's time splits between the wire, the link alone (the four blocks read without the
// window, in runs between the window's) and the window; then one line per target:
// "target NAME VALUE LIMIT ok|missed".
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "apps/tessra/tables.h"
#include "bench/main_window_bench.h"
#include "link/link.h"
#include "main/frm_press.h"
#include "models/tessra/frm_main_tessra.h"
#include "sim/meter_sim.h"

using namespace meter;

namespace {

constexpr int kBaud = 115200;
constexpr int kBlocks = 4;
constexpr int kReplyBytes = 2 * 52 + 5;

// The four blocks read through the link alone, port opened and closed around each read as the
// reading has it: the time a reading takes when the window costs nothing, in ms.
double link_alone_ms(const frm_main& w, int readings) {
  MeterLink& link = MeterLink::instance();
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < readings; ++i)
    for (const LiveBlock& b : w.info().live) link.TX(b.first_register, tp_float, b.registers);
  return t.nsecsElapsed() / 1e6 / readings;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int readings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

  sim::Options o;
  o.model = sim::Model::tessra;
  o.baud = kBaud;
  sim::MeterSim meter(o);
  QString err;
  if (!meter.start(&err)) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(err));
    return 1;
  }
  QTemporaryDir dir;
  bench::use_simulated_meter(dir, meter);

  frm_main_tessra w(kTessra);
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

  w.Timer2_Timer();  // warm-up: the busy dialog loaded, the grids' views laid out
  const int32_t row0 = w.log_row;
  bench::PaintCount paints(&w);
  double ms = 0, cpu_ms = 0, link_ms = 0;
  tick_clock.start();
  ticker.start();
  // Ten window readings, then ten through the link alone, and so on: the machine's drift
  // touches both alike.
  constexpr int kRun = 10;
  for (int done = 0; done < readings; done += kRun) {
    const int n = std::min(kRun, readings - done);
    const double cpu0 = bench::thread_cpu_ms();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < n; ++i) w.Timer2_Timer();
    ms += wall.nsecsElapsed() / 1e6;
    cpu_ms += bench::thread_cpu_ms() - cpu0;
    link_ms += link_alone_ms(w, n) * n;
  }
  ticker.stop();
  ms /= readings;
  cpu_ms /= readings;
  link_ms /= readings;
  const int good = w.log_row - row0;
  const int passes = paints.passes, painted = paints.paints;
  const double wire_ms = kBlocks * kReplyBytes * 10 * 1000.0 / kBaud;
  const double ratio = ms / wire_ms;
  std::printf("four-block reading at %d baud, %d readings (%d logged): %.2f ms each; wire %.2f ms\n", kBaud,
              readings, good, ms, wire_ms);
  std::printf("processor time per reading %.2f ms; longest 10 ms timer gap %d ms\n", cpu_ms, longest_gap);
  std::printf("repaint passes per reading %.2f, paint events %.1f\n", double(passes) / readings,
              double(painted) / readings);
  std::printf("of a reading: wire %.2f ms, the link's own %.2f ms (ports opened and closed, the simulator's "
              "turnaround), the window's %.2f ms\n", wire_ms, link_ms - wire_ms, ms - link_ms);
  std::printf("target tessra_reading_wire_ratio %.3f %.3f %s\n", ratio, 1.1,
              good == readings && ratio <= 1.1 ? "ok" : "missed");
  frm_press::unload();
  return 0;
}
