// Soak of the link under faults: the traffic of the windows (the main window's page check and
// patrol, the record window's fetch, the harmonics window's fetch) against the simulated meter,
// which spoils a set share of the replies at random. Every reply the link accepts is checked
// against what the meter holds; the transaction after each fault must come out right.
// Usage: soak [transactions=100000] [fault rate=0.05] [seconds=3600] [--network] [--trace]
//             [--kinds=NAME,NAME...]
// --kinds draws the faults from those kinds only (default: all of kFaultNames).
// Each counted failure is described on stderr; with --trace, together with the link's frame log
// that led to it (the log's strings then take their part of the heap in use).
// The output ends with one line per target: "target NAME VALUE LIMIT ok|missed".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "harmonics/xb_format.h"
#include "harmonics/xb_model.h"
#include "link/link.h"
#include "records/rec_model.h"
#include "sim/meter_sim.h"

using namespace meter;

namespace {

constexpr int kIntervalMs = 50;  // the reply time-out of every window in this soak
constexpr int kBaud = 115200;    // the link's wire-time allowance; the pty itself runs at full speed
constexpr int kQuietMs = kIntervalMs;  // the quiet-line wait after a time-out, at least
constexpr int kReadAttempts = 3;  // as the link makes them; a write makes one
constexpr int kWarmUp = 10000;   // transactions before the first memory reading: caches filled
constexpr int kPatrolReads = 20;
constexpr int kProgressEvery = 10000;

const char* const kFaultNames[] = {"silence",     "bad_crc",    "truncate",  "extra_bytes", "split",
                                   "delay_short", "delay_late", "exception", "late_each"};
constexpr int kFaultKinds = 9;
constexpr int kLateEach = 8;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#ifdef SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#endif

struct Memory {
  long rss_kb = 0;
  size_t heap = 0;  // in use: mallinfo2 uordblks + hblkhd; under ASan, its allocator's live bytes
};

Memory memory_now() {
  Memory m;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) m.rss_kb = std::atol(line.c_str() + 6);
#ifdef SOAK_ASAN
  m.heap = __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 mi = mallinfo2();
  m.heap = mi.uordblks + mi.hblkhd;
#endif
  return m;
}

// The link's frame log of the last transactions, kept to show what led to a counted failure.
class FrameTrace {
 public:
  static void start() {
    clock().start();
    QLoggingCategory::setFilterRules(QStringLiteral("meter.link.frames.debug=true"));
    qInstallMessageHandler(&FrameTrace::keep);
  }

  static bool on() { return clock().isValid(); }

  static void print() {
    for (const std::string& line : lines()) std::fprintf(stderr, "    %s\n", line.c_str());
  }

 private:
  static constexpr size_t kLines = 24;
  static constexpr qsizetype kWidth = 140;  // a long reply's hex is cut in the middle

  static QElapsedTimer& clock() {
    static QElapsedTimer t;
    return t;
  }
  static std::deque<std::string>& lines() {
    static std::deque<std::string> l;
    return l;
  }
  static void keep(QtMsgType, const QMessageLogContext&, const QString& msg) {
    const QString text = msg.size() <= kWidth ? msg : msg.left(kWidth - 40) + QStringLiteral(" .. ") + msg.right(36);
    const QString line = QString::number(clock().elapsed()) + QStringLiteral(" ms ") + text;
    lines().push_back(line.toStdString());
    if (lines().size() > kLines) lines().pop_front();
  }
};

int wire_ms(int bytes) { return (bytes * 10 * 1000 + kBaud - 1) / kBaud; }

// One request as the link sends it: function, first register, registers, and reply length.
struct Request {
  int function;
  int start;
  int count;
  int frame_len;
  int want;
};

class Soak {
 public:
  Soak(sim::MeterSim& s, bool network, double rate, std::vector<int> kinds, uint32_t seed)
      : sim_(s), network_(network), rate_(rate / (1 - rate)), kinds_(std::move(kinds)), rng_(seed) {}

  int64_t transactions = 0, faults = 0, wrong = 0, desyncs = 0, clean_failures = 0, lost_reads = 0;
  std::array<int64_t, kFaultKinds> by_kind{};

  // The main window: the page check, then the patrol's live reads.
  void patrol() {
    if (!write_page(0)) return;
    if (!read(0, tp_int16, 2)) return;
    for (int k = 0; k < kPatrolReads; ++k) {
      sim_.set_float(0x100, float(++generation_));  // a stale reply can no longer pass for a fresh one
      if (!read(0x100, tp_float, 54)) return;
    }
  }

  // The record window: page 1 selected and checked, then page by page its blocks.
  void records(int n, int len) {
    sim_.set_records(n, len);
    const RecModel& m = rec_single();
    const RecLayout& l = rec_layout(m, len);
    if (!write_page(1) || !read(0, tp_int32, 6)) return;
    const int32_t pages = rec_pages(m, n, len);
    int32_t r = 0;
    for (int32_t page = 1; page <= pages; ++page) {
      if (!write_page(page) || !read(0, tp_int32, 6)) return;
      for (int b = 0; b < rec_requests(l) && r < n; ++b) {
        const RecRequest q = rec_request(l, b);
        if (!block(q.start, q.count, [&] { return records_match(l, (page - 1) * l.per_page + b * l.per_request, n); }))
          return;
        r += l.per_request;
      }
    }
  }

  // The harmonics window: bit 31 page, the blocks and the samples, then bit 30 whatever came.
  void harmonics() {
    const XbModel& m = xb_single();
    if (!write_page(kPageBeforeXb)) return;
    const XbRegs regs = xb_regs(m, 0);
    std::vector<XbRead> reads{regs.standard, regs.values, regs.volt, regs.curr, regs.coefs, regs.zeros};
    for (int c = 0; c < 2; ++c)
      for (int b = 0; b < xb_blocks(m); ++b) reads.push_back(xb_sample_read(m, 0, c, b));
    for (const XbRead& x : reads) {
      stir(x.start, x.count);
      if (!read(x.start, x.type, x.count)) break;
    }
    write_page(kPageAfterXb);
  }

 private:
  // One word of the block about to be read takes a new value, so that each reply is its own.
  void stir(int start, int count) {
    std::uniform_int_distribution<int> at(0, count - 1);
    sim_.set_reg(start + at(rng_), uint16_t(rng_()));
  }

  // The reply time-out of an attempt of this request, as the link sets it.
  int timeout_ms(const Request& q) const { return network_ ? kIntervalMs : kIntervalMs + wire_ms(q.frame_len + q.want); }

  std::optional<sim::Fault> pick_fault(const Request& q) {
    if (after_fault_ || std::uniform_real_distribution<double>(0, 1)(rng_) >= rate_) return std::nullopt;
    const int kind = kinds_[size_t(std::uniform_int_distribution<int>(0, int(kinds_.size()) - 1)(rng_))];
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, std::max(lo, hi))(rng_); };
    sim::Fault f;
    f.function = q.function;
    f.start = q.start;
    f.registers = q.count;
    switch (kind) {
      case 0: f.kind = sim::Fault::silence; break;
      case 1: f.kind = sim::Fault::bad_crc; break;
      case 2: f.kind = sim::Fault::truncate; f.bytes = between(1, q.want - 1); break;
      case 3: f.kind = sim::Fault::extra_bytes; f.bytes = between(1, 8); break;
      case 4:
        f.kind = sim::Fault::split;
        f.split_at = between(1, q.want - 1);
        f.delay_ms = between(1, kIntervalMs / 2);
        break;
      case 5: f.kind = sim::Fault::delay; f.delay_ms = between(1, timeout_ms(q) - 20); break;
      case 6: f.kind = sim::Fault::delay; f.delay_ms = timeout_ms(q) + between(5, kQuietMs - 10); break;
      case kLateEach:
        // Every attempt's reply comes d after that attempt's own time-out, each timed from its
        // own request: it meets the next attempt's wait, the last one the next transaction's.
        f.kind = sim::Fault::delay;
        f.from_request = true;
        f.count = q.function == 3 ? kReadAttempts : 1;
        f.delay_ms = timeout_ms(q) + between(10, kIntervalMs - 10);
        break;
      default: f.kind = sim::Fault::exception; f.exception_code = between(1, 4); break;
    }
    ++faults;
    ++by_kind[size_t(kind)];
    last_kind_ = kind;
    return f;
  }

  // One transaction under a fault or none; its outcome counted. `check` tells an accepted
  // reply that matches the meter from one that does not. Failures that count are described.
  bool transact(const Request& q, const std::function<Status()>& send, const std::function<bool()>& check) {
    const std::optional<sim::Fault> f = pick_fault(q);
    if (f) sim_.push_fault(*f);
    ++transactions;
    QElapsedTimer t;
    t.start();
    const Status status = send();
    const bool ok = status == Status::ok;
    const bool right = ok && check();
    if (ok && !right) {
      ++wrong;
      describe("wrong values", q, status, t.elapsed());
    }
    // A fault that found no request must not meet a later one. The meter stays late for as
    // many requests as a read makes attempts, though: what a link that took an earlier
    // attempt's reply leaves of late_each meets the next transaction (in the patrol the same
    // request), and goes after it.
    if (lingers_) sim_.clear_faults();
    lingers_ = f && last_kind_ == kLateEach;
    if (f && !lingers_) sim_.clear_faults();
    if (f) {
      if (!ok && q.function == 3) {
        ++lost_reads;
        describe(("read lost to " + std::string(kFaultNames[last_kind_])).c_str(), q, status, t.elapsed());
      }
    } else if (!right) {
      ++clean_failures;
      if (after_fault_) ++desyncs;
      const std::string what = after_fault_ ? "desync after " + std::string(kFaultNames[last_kind_]) : "clean failure";
      describe(what.c_str(), q, status, t.elapsed());
    }
    after_fault_ = f.has_value();
    if (transactions % 1000 == 0) sim_.clear_requests();  // the meter's log is not what we measure
    return right;
  }

  void describe(const char* what, const Request& q, Status status, qint64 ms) {
    static const char* const names[] = {"ok", "bad_reply", "no_reply", "busy", "aborted", "error"};
    if (described_++ < 50)
      std::fprintf(stderr, "%s: function %d start %d count %d after transaction %lld: %s in %lld ms\n", what,
                   q.function, q.start, q.count, static_cast<long long>(transactions), names[int(status)],
                   static_cast<long long>(ms));
    if (described_ <= 50 && FrameTrace::on()) FrameTrace::print();
  }

  // A step the window repeats when it fails (Retry): once more after a fault, then given up.
  bool step(const Request& q, const std::function<Status()>& send, const std::function<bool()>& check) {
    if (transact(q, send, check)) return true;
    return after_fault_ && transact(q, send, check);
  }

  bool write_page(int64_t pg) {
    const Request q{16, 0, 2, 13, 8};
    return step(q, [&] { return MeterLink::instance().lock_set(pg, profile()).status; },
                [&] { return sim_.page_word() == uint32_t(pg); });
  }

  bool read(int32_t addr, uint8_t tp, int cnt) {
    const Request q{3, addr, cnt, 8, rd_reply_len(cnt)};
    TxResult r;
    return step(q, [&] { return (r = MeterLink::instance().TX(addr, tp, cnt, profile())).status; },
                [&] { return words_match(addr, cnt) && values_match(r, addr, tp, cnt); });
  }

  bool block(int32_t start, int cnt, const std::function<bool()>& records_ok) {
    const Request q{3, start, cnt, 8, rd_reply_len(cnt)};
    return step(q, [&] { return MeterLink::instance().TX2(1, start, cnt, profile()).status; },
                [&] { return words_match(start, cnt) && records_ok(); });
  }

  Profile profile() const { return Profile{kIntervalMs, false, nullptr}; }

  // The reply's registers are the meter's registers as they are now.
  bool words_match(int32_t start, int cnt) const {
    const QByteArray& rx = MeterLink::instance().rx_buf();
    if (rx.size() < rd_reply_len(cnt)) return false;
    for (int k = 0; k < cnt; ++k) {
      const auto w = uint16_t((uint8_t(rx[3 + 2 * k]) << 8) | uint8_t(rx[4 + 2 * k]));
      if (w != sim_.reg(start + k)) return false;
    }
    return true;
  }

  // The values handed to the window are those registers read as the window's type.
  bool values_match(const TxResult& r, int32_t start, uint8_t tp, int cnt) const {
    QByteArray meter("\x01\x03\x00", 3);
    for (int k = 0; k < cnt; ++k) {
      const uint16_t w = sim_.reg(start + k);
      meter.append(char(w >> 8));
      meter.append(char(w & 0xFF));
    }
    const auto v = rd_values(meter, tp, cnt);
    return v && v->size() == r.v.size() && std::memcmp(v->data(), r.v.data(), v->size() * sizeof(double)) == 0;
  }

  // Each record of the block, up to the N stored, byte for byte as the meter stores it.
  bool records_match(const RecLayout& l, int first, int n) const {
    const QByteArray& rx = MeterLink::instance().rx_buf();
    for (int j = 0; j < l.per_request && first + j < n; ++j)
      if (rx.mid(rec_offset(l, j), l.length) != sim_.record_bytes(first + j)) return false;
    return true;
  }

  sim::MeterSim& sim_;
  const bool network_;
  const double rate_;  // per transaction that may take one: none follows a fault directly
  const std::vector<int> kinds_;  // of kFaultNames, drawn from alike
  std::mt19937 rng_;
  bool after_fault_ = false;
  bool lingers_ = false;  // the fault is left for the next transaction
  int last_kind_ = 0;
  int described_ = 0;
  int generation_ = 0;
};

bool connect_network(const sim::MeterSim& s) {
  MeterLink& link = MeterLink::instance();
  link.link_mode = LinkMode::network;
  QEventLoop loop;
  bool up = false;
  QObject::connect(&link, &MeterLink::net_connected, &loop, [&] { up = true; loop.quit(); });
  QObject::connect(&link, &MeterLink::net_failed, &loop, [&] { loop.quit(); });
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  link.net_connect(QStringLiteral("127.0.0.1"), quint16(s.tcp_port()));
  loop.exec();
  return up;
}

// Indices into kFaultNames of a comma-separated list of names; empty: a name is unknown.
std::vector<int> kinds_named(const std::string& list) {
  std::vector<int> kinds;
  for (size_t at = 0; at <= list.size();) {
    const size_t end = std::min(list.find(',', at), list.size());
    const std::string name = list.substr(at, end - at);
    const auto* found = std::find(std::begin(kFaultNames), std::end(kFaultNames), name);
    if (found == std::end(kFaultNames)) return {};
    kinds.push_back(int(found - std::begin(kFaultNames)));
    at = end + 1;
  }
  return kinds;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  bool network = false;
  std::vector<int> kinds(kFaultKinds);
  for (int k = 0; k < kFaultKinds; ++k) kinds[size_t(k)] = k;
  const std::string kinds_opt = "--kinds=";
  for (auto it = args.begin(); it != args.end();)
    if (*it == "--network") {
      network = true;
      it = args.erase(it);
    } else if (it->rfind(kinds_opt, 0) == 0) {
      kinds = kinds_named(it->substr(kinds_opt.size()));
      if (kinds.empty()) {
        std::fprintf(stderr, "--kinds takes names of fault kinds, separated by commas:");
        for (const char* name : kFaultNames) std::fprintf(stderr, " %s", name);
        std::fprintf(stderr, "\n");
        return 2;
      }
      it = args.erase(it);
    } else if (*it == "--trace") {
      FrameTrace::start();
      it = args.erase(it);
    } else {
      ++it;
    }
  const int64_t total = args.size() > 0 ? std::atoll(args[0].c_str()) : 100000;
  const double rate = args.size() > 1 ? std::atof(args[1].c_str()) : 0.05;
  const double limit_s = args.size() > 2 ? std::atof(args[2].c_str()) : 3600;

  sim::Options o;
  o.tcp_port = network ? 0 : -1;
  sim::MeterSim meter(o);
  QString err;
  if (!meter.start(&err)) {
    std::fprintf(stderr, "simulator: %s\n", qPrintable(err));
    return 1;
  }
  MeterLink& link = MeterLink::instance();
  link.com_set = {1, 1, kBaud, 0, 0, 0};
  const QString device = meter.link_path();
  link.set_port_resolver([device](int) { return device; });
  if (network && !connect_network(meter)) {
    std::fprintf(stderr, "cannot connect to the simulator over TCP\n");
    return 1;
  }

  Soak soak(meter, network, rate, kinds, 20240601);
  std::printf("soak over the %s link, reply time-out %d ms, fault rate %.3f, %lld transactions\n",
              network ? "network" : "serial", kIntervalMs, rate, static_cast<long long>(total));
  QElapsedTimer t;
  t.start();
  std::optional<Memory> start;
  int64_t last = 0;
  for (int cycle = 0; soak.transactions < total && t.elapsed() < limit_s * 1000; ++cycle) {
    soak.patrol();
    soak.records(cycle % 2 ? 5 : 75, cycle % 2 ? 548 : 112);
    soak.harmonics();
    if (!start && soak.transactions >= kWarmUp) start = memory_now();
    if (soak.transactions / kProgressEvery != last / kProgressEvery) {
      const Memory m = memory_now();
      std::fprintf(stderr, "%lld transactions, %.0f s, heap %zu B, resident %ld kB\n",
                   static_cast<long long>(soak.transactions), t.elapsed() / 1000.0, m.heap, m.rss_kb);
    }
    last = soak.transactions;
  }
  const double secs = t.elapsed() / 1000.0;
  const Memory end = memory_now();
  if (!start) start = end;
  meter.stop();

  std::printf("transactions        %lld in %.0f s (%.0f/s)\n", static_cast<long long>(soak.transactions), secs,
              soak.transactions / secs);
  std::printf("faults injected     %lld (%.2f %%):", static_cast<long long>(soak.faults),
              100.0 * double(soak.faults) / double(std::max<int64_t>(soak.transactions, 1)));
  for (int k = 0; k < kFaultKinds; ++k) std::printf(" %s %lld", kFaultNames[k], static_cast<long long>(soak.by_kind[k]));
  std::printf("\nwrong values accepted %lld\n", static_cast<long long>(soak.wrong));
  std::printf("desyncs             %lld (clean transaction right after a fault failed or was wrong)\n",
              static_cast<long long>(soak.desyncs));
  std::printf("clean failures      %lld (transactions without a fault that failed)\n",
              static_cast<long long>(soak.clean_failures));
  std::printf("faulted reads lost  %lld (all attempts failed)\n", static_cast<long long>(soak.lost_reads));
  std::printf("resident memory     %ld kB after warm-up, %ld kB at the end\n", start->rss_kb, end.rss_kb);
  std::printf("heap in use         %zu B after warm-up, %zu B at the end\n", start->heap, end.heap);

  const double heap_growth_kb = (double(end.heap) - double(start->heap)) / 1024;
  const double rss_growth_kb = double(end.rss_kb - start->rss_kb);
  struct Target {
    const char* name;
    double value, limit;
  } targets[] = {
      {"wrong_values", double(soak.wrong), 0},
      {"desyncs", double(soak.desyncs), 0},
      {"clean_failures", double(soak.clean_failures), 0},
      {"heap_growth_kb", heap_growth_kb, 64},
      {"rss_growth_kb", rss_growth_kb, 2048},
  };
  for (const Target& tg : targets)
    std::printf("target %s %.3f %.3f %s\n", tg.name, tg.value, tg.limit, tg.value <= tg.limit ? "ok" : "missed");
  return 0;
}
