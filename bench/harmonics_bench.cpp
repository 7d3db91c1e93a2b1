// Harmonics bench against the simulated meter on a pty paced at 115200 baud: one whole fetch of
// the harmonics window against the wire time of its replies, and the longest time the window
// stood still meanwhile (the largest gap between the ticks of a 10 ms timer beside it).
// Usage: harmonics_bench [velmar|korvin] [screenshot.png]
// The output ends with one line per target: "target NAME VALUE LIMIT ok|missed".
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "apps/korvin/tables.h"
#include "apps/velmar/tables.h"
#include "harmonics/frm_xb.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool korvin = argc > 1 && std::string(argv[1]) == "korvin";
  const QString shot = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

  sim::Options o;
  o.model = korvin ? sim::Model::korvin : sim::Model::velmar;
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

  frm_xb& w = frm_xb::get(korvin ? kKorvin : kVelmar);
  w.show();
  QApplication::processEvents();
  meter->clear_requests();

  QElapsedTimer since_tick;
  qint64 longest = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    longest = std::max(longest, since_tick.restart());
  });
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
  const bool success = seam.last() && seam.last()->text == QStringLiteral("召测波形曲线:成功!");
  std::printf("%s fetch at %d baud: %s, %zu requests in %.0f ms, reply wire time %.0f ms, ratio %.3f\n",
              korvin ? "korvin" : "velmar", kBaud, success ? "success" : "FAILED", reqs.size(), ms, wire,
              ms / wire);
  std::printf("longest gap between 10 ms ticks during the fetch: %lld ms\n", static_cast<long long>(longest));
  if (!shot.isEmpty() && !w.grab().save(shot)) std::fprintf(stderr, "could not write %s\n", qPrintable(shot));

  const std::string model = korvin ? "korvin" : "velmar";
  struct Target {
    std::string name;
    double value, limit;
  } targets[] = {
      {"fetch_time_ratio_" + model, success ? ms / wire : 1e9, 1.1},
      {"fetch_blocked_ms_" + model, double(longest), 50},
  };
  for (const Target& x : targets)
    std::printf("target %s %.3f %.3f %s\n", x.name.c_str(), x.value, x.limit, x.value <= x.limit ? "ok" : "missed");
  w.close();
  meter->stop();
  return 0;
}
