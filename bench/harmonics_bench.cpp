// Harmonics bench against the simulated meter on a pty paced at 115200 baud: one whole fetch of
// the harmonics window against the wire time of its replies, and the longest time the window
// stood still meanwhile (the largest gap between the ticks of a 10 ms timer beside it).
// Usage: harmonics_bench [velmar|korvin|tessra] [screenshot.png]
// The output ends with one line per target: "target NAME VALUE LIMIT ok|missed".
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "apps/korvin/tables.h"
#include "apps/tessra/tables.h"
#include "apps/velmar/tables.h"
#include "harmonics/frm_xb.h"
#include "harmonics/xb_format.h"
#include "sim/meter_sim.h"
#include "widgets/dialogs/script_seam.h"

using namespace meter;

namespace {

constexpr int kBaud = 115200;

// Reply bytes of the requests the meter took, 10 bits a byte at the paced rate; the requests
// themselves arrive at once on a pty.
double wire_ms(const std::vector<sim::Request>& reqs) {
  double bytes = 0;
  for (const sim::Request& r : reqs) bytes += r.function == 3 ? 5 + 2 * r.count : 8;
  return bytes * 10 * 1000.0 / kBaud;
}

// The same exchanges straight through the link, the port held: what the fetch costs without the
// window. Best of the rounds, as a time ratio to the wire time.
double link_alone(sim::MeterSim& meter, const XbModel& m, int rounds) {
  MeterLink& link = MeterLink::instance();
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    meter.clear_requests();
    link.set_hold_port(true);
    QElapsedTimer t;
    t.start();
    link.lock_set(kPageBeforeXb);
    link.TX(0, tp_int16, 2);
    for (int p = 0; p < int(m.phases.size()); ++p) {
      const XbRegs r = xb_regs(m, p);
      for (const XbRead& x : {r.standard, r.values, r.volt, r.curr, r.coefs, r.zeros}) link.TX(x.start, x.type, x.count);
      for (int c = 0; c < 2; ++c)
        for (int b = 0; b < xb_blocks(m); ++b) {
          const XbRead x = xb_sample_read(m, p, c, b);
          link.TX(x.start, x.type, x.count);
        }
    }
    link.lock_set(kPageAfterXb);
    const double ms = t.nsecsElapsed() / 1e6;
    link.set_hold_port(false);
    best = std::min(best, ms / wire_ms(meter.requests()));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string model = argc > 1 ? argv[1] : "velmar";
  const bool korvin = model == "korvin", tessra = model == "tessra";
  const QString shot = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

  sim::Options o;
  o.model = korvin ? sim::Model::korvin : tessra ? sim::Model::tessra : sim::Model::velmar;
  o.baud = kBaud;
  auto meter = std::make_unique<sim::MeterSim>(o);
  QString err;
  if (!meter->start(&err)) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(err));
    return 1;
  }
  MeterLink& link = MeterLink::instance();
  link.link_mode = LinkMode::serial;
  link.com_set = {1, 1, kBaud, 0, 0, 0};
  const QString device = meter->link_path();
  link.set_port_resolver([device](int) { return device; });
  ScriptSeam& seam = ScriptSeam::install();

  frm_xb& w = frm_xb::load(korvin ? kKorvin : tessra ? kTessra : kVelmar);
  w.show();
  QApplication::processEvents();

  // Rounds of the same fetch; the best counts, since the machine is shared.
  constexpr int kRounds = 5;
  std::printf("the same %s exchanges through the link alone: time ratio %.3f (best of %d)\n",
              model.c_str(), link_alone(*meter, w.xb(), kRounds), kRounds);
  double best_ratio = 1e9;
  qint64 best_gap = std::numeric_limits<qint64>::max();
  bool success = true;
  for (int round = 0; round < kRounds; ++round) {
    meter->clear_requests();
    seam.clear();
    QElapsedTimer since_tick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, since_tick.restart()); });
    ticker.start();
    since_tick.start();
    QElapsedTimer t;
    t.start();
    w.Command1_Click();
    const double ms = t.nsecsElapsed() / 1e6;
    longest = std::max(longest, since_tick.elapsed());
    ticker.stop();

    const auto reqs = meter->requests();
    const double wire = wire_ms(reqs);
    const bool ok = seam.last() && seam.last()->text == QStringLiteral("召测波形曲线:成功!");
    success = success && ok;
    std::printf("%s fetch at %d baud: %s, %zu requests in %.0f ms, reply wire time %.0f ms, ratio %.3f, "
                "longest gap between 10 ms ticks %lld ms\n",
                model.c_str(), kBaud, ok ? "success" : "FAILED", reqs.size(), ms, wire, ms / wire,
                static_cast<long long>(longest));
    best_ratio = std::min(best_ratio, ms / wire);
    best_gap = std::min(best_gap, longest);
  }
  if (!shot.isEmpty() && !w.grab().save(shot)) std::fprintf(stderr, "could not write %s\n", qPrintable(shot));

  struct Target {
    std::string name;
    double value, limit;
  } targets[] = {
      {"fetch_time_ratio_" + model, success ? best_ratio : 1e9, 1.1},
      {"fetch_blocked_ms_" + model, success ? double(best_gap) : 1e9, 50},
  };
  for (const Target& x : targets)
    std::printf("target %s %.3f %.3f %s\n", x.name.c_str(), x.value, x.limit, x.value <= x.limit ? "ok" : "missed");
  w.close();
  meter->stop();
  return 0;
}
