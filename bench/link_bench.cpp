// Link bench against the simulated meter on a pty: live-block read rate beside libmodbus's
// own client, one long block against its wire time, and processor use during a reply wait.
// The output ends with one line per target: "target NAME VALUE LIMIT ok|missed".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <modbus.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "link/link.h"
#include "sim/meter_sim.h"

using namespace meter;

namespace {

struct Target {
  std::string name;
  double value;
  double limit;  // the value may not exceed it
};
std::vector<Target> targets;

double process_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

std::unique_ptr<sim::MeterSim> start_meter(int baud) {
  sim::Options o;
  o.baud = baud;
  auto s = std::make_unique<sim::MeterSim>(o);
  QString err;
  if (!s->start(&err)) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(err));
    std::exit(1);
  }
  return s;
}

void aim_link(const sim::MeterSim& s, int baud) {
  MeterLink& link = MeterLink::instance();
  link.link_mode = LinkMode::serial;
  link.com_set = {1, 1, baud ? baud : 115200, 0, 0, 0};
  const QString device = s.link_path();
  link.set_port_resolver([device](int) { return device; });
}

// Reads per second of the 54-register live block through the link.
double link_rate(int n, bool hold) {
  MeterLink& link = MeterLink::instance();
  link.set_hold_port(hold);
  QElapsedTimer t;
  t.start();
  for (int k = 0; k < n; ++k) {
    if (!link.TX(0x100, tp_float, 54).ok) {
      std::fprintf(stderr, "link read %d failed\n", k);
      std::exit(1);
    }
  }
  const double s = t.nsecsElapsed() / 1e9;
  link.set_hold_port(false);
  return n / s;
}

// The same reads through libmodbus's RTU client on the same pty.
double libmodbus_rate(const sim::MeterSim& s, int n, int baud) {
  modbus_t* ctx = modbus_new_rtu(qPrintable(s.link_path()), baud ? baud : 115200, 'N', 8, 1);
  if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
    std::fprintf(stderr, "libmodbus: %s\n", modbus_strerror(errno));
    std::exit(1);
  }
  modbus_set_response_timeout(ctx, 1, 0);
  uint16_t regs[54];
  QElapsedTimer t;
  t.start();
  for (int k = 0; k < n; ++k) {
    if (modbus_read_registers(ctx, 0x100, 54, regs) != 54) {
      std::fprintf(stderr, "libmodbus read %d failed: %s\n", k, modbus_strerror(errno));
      std::exit(1);
    }
  }
  const double secs = t.nsecsElapsed() / 1e9;
  modbus_close(ctx);
  modbus_free(ctx);
  return n / secs;
}

// Per-read time of the link, the port opened and closed around each read, over libmodbus's
// with its port kept open; limit 0 sets no target.
void compare_rates(int baud, int n, double limit) {
  auto meter = start_meter(baud);
  aim_link(*meter, baud);
  // Rounds alternate and the best of each counts: the machine is shared.
  constexpr int kRounds = 5;
  double ours = 0, held = 0, theirs = 0;
  for (int round = 0; round < kRounds; ++round) {
    ours = std::max(ours, link_rate(n, false));
    held = std::max(held, link_rate(n, true));
    theirs = std::max(theirs, libmodbus_rate(*meter, n, baud));
  }
  const std::string speed = baud ? std::to_string(baud) + " baud" : "full speed";
  std::printf("(a) %s, %d reads of 54 registers, best of %d rounds:\n", speed.c_str(), n, kRounds);
  std::printf("    link TX (port per read) %8.1f/s   libmodbus %8.1f/s   time ratio %.3f\n", ours,
              theirs, theirs / ours);
  std::printf("    link TX (port held)     %8.1f/s                          time ratio %.3f\n", held,
              theirs / held);
  if (limit > 0) targets.push_back({"read_time_ratio_" + std::to_string(baud), theirs / ours, limit});
}

void long_block() {
  const int baud = 9600;
  auto meter = start_meter(baud);
  aim_link(*meter, baud);
  const int want = 2 * 1680 + 5;
  const double wire_ms = want * 10 * 1000.0 / baud;
  QElapsedTimer t;
  t.start();
  const SetResult r = MeterLink::instance().TX2(1, 6, 1680, Profile{3000, false, nullptr});
  const double ms = double(t.elapsed());
  const double limit = 1.05 * wire_ms + 50;
  std::printf("(b) TX2 of 1680 registers at %d baud: %s in %.0f ms, reply wire time %.0f ms, "
              "limit %.0f ms -> %s\n",
              baud, r.ok ? "ok" : qPrintable("failed " + r.error), ms, wire_ms, limit,
              r.ok && ms <= limit ? "within" : "OVER");
  targets.push_back({"long_block_ms", r.ok ? ms : 1e9, limit});
}

void cpu_while_waiting() {
  auto meter = start_meter(0);
  aim_link(*meter, 0);
  sim::Fault silent;
  silent.kind = sim::Fault::silence;
  silent.count = 3;
  meter->push_fault(silent);
  const double cpu0 = process_cpu_ms();
  QElapsedTimer t;
  t.start();
  const TxResult r = MeterLink::instance().TX(0x100, tp_float, 54, Profile{1000, false, nullptr});
  const double wall = double(t.elapsed());
  const double cpu = process_cpu_ms() - cpu0;
  std::printf("(c) read against a silent meter: %s after %.0f ms, CPU %.2f ms = %.3f %% of one core\n",
              r.ok ? "ok?!" : "failed", wall, cpu, 100.0 * cpu / wall);
  targets.push_back({"wait_cpu_percent", 100.0 * cpu / wall, 5});
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 500;
  compare_rates(0, n, 0);
  compare_rates(115200, std::max(n / 5, 20), 1.06);
  compare_rates(9600, 10, 1.03);
  long_block();
  cpu_while_waiting();  // last: its time-outs make the next transaction wait for a quiet line
  for (const Target& t : targets)
    std::printf("target %s %.3f %.3f %s\n", t.name.c_str(), t.value, t.limit, t.value <= t.limit ? "ok" : "missed");
  return 0;
}
