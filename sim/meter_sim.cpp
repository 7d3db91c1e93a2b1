/*
 * Runs a simulated Modbus RTU meter on a worker thread, behind pseudo-terminals made by socat, and
 * optionally on a loopback TCP port as well. `start` launches the worker, which sets up socat and
 * the ports and reports success or an error through a promise before entering its poll loop;
 * `stop` wakes it through an eventfd and joins it. Each request received is logged, matched
 * against the queued faults, answered from the register map under the mutex, reshaped by
 * `plan_reply`, and queued on its port with byte pacing. The public `MeterSim` methods lock the
 * same mutex to read or change registers, records, faults and the request log from other threads.
 */
#include "sim/meter_sim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <modbus.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "sim/fault_plan.h"
#include "sim/harmonic_blocks.h"
#include "sim/live_blocks.h"
#include "sim/record_pages.h"
#include "sim/register_map.h"
#include "sim/reply.h"
#include "sim/settings_regs.h"
#include "sim/socat.h"
#include "sim/words.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartTimeoutMs = 3000;
constexpr size_t kLogLimit = 100000;  // a long demo run drops the oldest half beyond this
// 100 ms between bytes of one frame on the receiving context.
constexpr int kByteTimeoutUs = 100000;

// Milliseconds on the steady clock, which is not wall-clock time.
qint64 ms_of(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

// A big-endian 16-bit field: bytes 0x01 0x2C give 300.
int be16(const char* p) { return (uint8_t(p[0]) << 8) | uint8_t(p[1]); }

// Length of a frame that libmodbus took whole but left for another slave.
int frame_length(const uint8_t* f) {
  const int fn = f[1];
  // Write-multiple frames have a 7-byte header, f[6] data bytes and a 2-byte CRC: writing two
  // registers (f[6] = 4) gives 13. Functions up to write-single-register are 8 bytes long; any
  // other function is taken as 4.
  if (fn == MODBUS_FC_WRITE_MULTIPLE_COILS || fn == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) return 9 + f[6];
  return fn <= MODBUS_FC_WRITE_SINGLE_REGISTER ? 8 : 4;
}

// Paths go into socat's address syntax, where ',', ':' and '!' have meanings of their own.
bool plain_path(const QString& p) {
  static const QRegularExpression ok("^[A-Za-z0-9_./+@-]+$");
  return ok.match(p).hasMatch();
}

// A raw pty with echo off, reachable through a symlink at `link`.
QString pty_address(const QString& link) { return "pty,raw,echo=0,link=" + link; }

const QRegularExpression& pair_ready() {
  // socat prints this line at `-d -d` once both ends of a pair are up.
  static const QRegularExpression re("starting data transfer loop");
  return re;
}

const QRegularExpression& listening() {
  // The captured group is the port socat reports listening on; `tcp_port()` returns it.
  static const QRegularExpression re("listening on AF=2 127\\.0\\.0\\.1:(\\d+)");
  return re;
}

}  // namespace

// The empty string comes back only for a value outside the enumerators.
const char* model_name(Model m) {
  switch (m) {
    case Model::velmar: return "velmar";
    case Model::tessra: return "tessra";
    case Model::korvin: return "korvin";
  }
  return "";
}

// Matching is exact and case-sensitive; *m is left unchanged when no name matches.
bool model_from_name(const QString& name, Model* m) {
  for (Model c : {Model::velmar, Model::tessra, Model::korvin}) {
    if (name == model_name(c)) {
      *m = c;
      return true;
    }
  }
  return false;
}

// Reply bytes waiting for their time on the wire.
struct Outgoing {
  Clock::time_point start;  // paced: byte k is on the wire k + 1 byte times after it
  QByteArray bytes;
  // Bytes already written; the rest wait for their time.
  int sent = 0;
};

// One pty that the meter serves.
struct Port {
  modbus_t* line = nullptr;  // opened the pty and set up its line
  modbus_t* rx = nullptr;    // receives on the line's descriptor
  QString device;
  int fd = -1;
  bool alive = false;
  std::deque<Outgoing> out;   // in order: a late reply holds back the replies after it
  Clock::time_point free_at;  // when the last queued byte is on the wire

  // `line` opens the pty and owns its descriptor. `rx` is a second context that only receives on
  // that same descriptor.
  bool open(const QString& dev, int slave, QString* error) {
    device = dev;
    line = modbus_new_rtu(qPrintable(dev), 115200, 'N', 8, 1);
    if (!line || modbus_connect(line) != 0) {
      *error = QString("cannot open %1: %2").arg(dev, modbus_strerror(errno));
      return false;
    }
    fd = modbus_get_socket(line);
    if (!renew_rx(slave)) {
      *error = QString("slave address %1: %2").arg(slave).arg(modbus_strerror(errno));
      return false;
    }
    alive = true;
    return true;
  }

  // After a frame for another slave libmodbus waits for that slave's answer, which never
  // comes on a line with one meter; a fresh context takes the next request as a request.
  bool renew_rx(int slave) {
    // The old receiving context is freed, not closed, because the descriptor belongs to `line`.
    if (rx) modbus_free(rx);
    rx = modbus_new_rtu(qPrintable(device), 115200, 'N', 8, 1);
    if (!rx) return false;
    modbus_set_socket(rx, fd);
    // A gap longer than this inside a frame ends the receive.
    modbus_set_byte_timeout(rx, 0, kByteTimeoutUs);
    return modbus_set_slave(rx, slave) == 0;
  }

  // Only `line` closes the descriptor; `rx` is just freed. Queued replies are dropped.
  void close() {
    if (rx) modbus_free(rx);
    if (line) {
      if (fd >= 0) modbus_close(line);
      modbus_free(line);
    }
    rx = line = nullptr;
    fd = -1;
    alive = false;
    out.clear();
  }
};

class MeterSim::Impl {
 public:
  // Members are built in declaration order, so `map` exists first. `live`'s initializer adds the
  // settings registers before `LiveBlocks` runs, and `harmonics` can then read the harmonic
  // standard from them.
  explicit Impl(const Options& o)
      : opt(o),
        live(o.model, with_settings(o.model, map)),
        harmonics(o.model, map),
        records(o.model, o.records, o.record_length),
        rec_ctl(rec_ctl_register(o.model)) {
    // Reads of paged addresses are answered through `records`.
    map.set_page_view([this](uint32_t page, int addr, uint16_t* w) { return records.word(page, addr, w); });
  }

  bool start(QString* error);
  void stop();

  const Options opt;
  mutable std::mutex m;  // guards map, live, harmonics, records, faults and log
  RegisterMap map;
  LiveBlocks live;
  HarmonicBlocks harmonics;
  RecordPages records;
  const int rec_ctl;  // register of the recording command
  std::deque<Fault> faults;
  std::vector<Request> log;

  // Set up by the worker before start() returns; fixed while it runs.
  QString link;
  // Atomic because `tcp_port()` reads it from other threads while the worker writes it.
  std::atomic<int> port{-1};

 private:
  static RegisterMap& with_settings(Model model, RegisterMap& map) {
    add_settings(model, map);
    return map;
  }
  void run();
  QString setup();
  void teardown();
  void loop();
  void serve(Port& p);
  void record(const QByteArray& req, Clock::time_point arrived);
  Fault take_fault(int function, int start, int count);
  QByteArray answer(const QByteArray& req, const Fault& f);
  QByteArray read_reply(const QByteArray& req, int start, int count);
  QByteArray write_reply(const QByteArray& req, int start, int count, bool stuck_page);
  void queue(Port& p, const std::vector<Piece>& pieces, Clock::time_point from);
  Clock::time_point due(const Outgoing& o) const;  // of its next byte
  void flush(Port& p);                             // sends what is due
  bool write_all(int fd, const char* data, int n);
  Clock::duration byte_time() const;  // at the pacing baud rate, 10 bits a byte; 0: full speed

  std::thread worker;
  std::promise<QString> ready;
  int wake = -1;
  std::unique_ptr<QTemporaryDir> dir;
  Socat serial_pair, tcp_pair, listener;
  Port serial, tcp;
  ReplyBuilder builder;
  Clock::time_point t0;
};

// Returns at once when already running. Otherwise it blocks until the worker has finished `setup`.
bool MeterSim::Impl::start(QString* error) {
  if (worker.joinable()) return true;
  wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // A promise can be fulfilled only once, so each start needs a fresh one.
  ready = std::promise<QString>();
  std::future<QString> started = ready.get_future();
  // socat is started by the worker: it is tied to that thread's life.
  worker = std::thread(&Impl::run, this);
  // An empty text means setup succeeded. On an error the worker has already torn down and only
  // needs joining.
  const QString e = started.get();
  if (e.isEmpty()) return true;
  worker.join();
  close(wake);
  wake = -1;
  if (error) *error = e;
  return false;
}

// A count written to the eventfd makes the loop, or a blocked `write_all`, return.
void MeterSim::Impl::stop() {
  if (!worker.joinable()) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = write(wake, &one, sizeof one);  // cannot fail: one count
  worker.join();
  close(wake);
  wake = -1;
}

// `ready` is set before the loop, so `start` returns while serving goes on. `teardown` runs after
// a failed setup as well.
void MeterSim::Impl::run() {
  const QString e = setup();
  const bool ok = e.isEmpty();
  ready.set_value(e);
  if (ok) loop();
  teardown();
}

QString MeterSim::Impl::setup() {
  if (!builder.ok()) return "cannot set up libmodbus";
  // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the folder on reset.
  dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/meter-sim-XXXXXX");
  if (!dir->isValid()) return "cannot make a temporary folder: " + dir->errorString();
  link = opt.link_path.isEmpty() ? dir->filePath("ttyMeter") : QFileInfo(opt.link_path).absoluteFilePath();
  const QString sim_link = dir->filePath("meter");
  const QString tcp_link = dir->filePath("tcp");
  const QString tcp_sim_link = dir->filePath("tcp-meter");
  // These two paths go into socat arguments as typed, so only plain characters are allowed.
  for (const QString& p : {link, sim_link})
    if (!plain_path(p)) return "path not usable for a pty link: " + p;
  const QFileInfo li(link);
  // A dangling symlink is removed. A file or a live link already at the path refuses the start.
  if (li.isSymLink() && !li.exists()) {
    QFile::remove(link);  // left by a simulator that was killed
  } else if (li.exists() || li.isSymLink()) {
    return "link path in use: " + link;
  }

  QString err;
  // The client opens `link`; the simulator serves the other end at `sim_link`.
  if (!serial_pair.start({"-d", "-d", pty_address(link), pty_address(sim_link)}, &err)) return err;
  if (opt.tcp_port >= 0) {
    // Each connection opens the pty afresh; -t 0 lets a closed one release it at once.
    if (!tcp_pair.start({"-d", "-d", pty_address(tcp_link), pty_address(tcp_sim_link)}, &err)) return err;
    const QString listen = QString("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(opt.tcp_port);
    // `fork` gives each TCP connection its own socat, which opens the `tcp_link` end of the second
    // pair.
    if (!listener.start({"-d", "-d", "-t", "0", listen, "FILE:" + tcp_link + ",raw,echo=0"}, &err)) return err;
  }
  // The simulator end is opened only after socat reports the pair ready.
  if (!serial_pair.wait_for(pair_ready(), kStartTimeoutMs, nullptr, &err)) return err;
  if (!serial.open(sim_link, opt.slave, &err)) return err;
  if (opt.tcp_port >= 0) {
    QRegularExpressionMatch m;
    if (!tcp_pair.wait_for(pair_ready(), kStartTimeoutMs, nullptr, &err)) return err;
    if (!listener.wait_for(listening(), kStartTimeoutMs, &m, &err))
      return QString("TCP port %1 on 127.0.0.1: %2").arg(opt.tcp_port).arg(err);
    port = m.captured(1).toInt();
    if (!tcp.open(tcp_sim_link, opt.slave, &err)) return err;
  }
  // Live motion counts its time from here.
  t0 = Clock::now();
  return {};
}

// Ports are closed before their socat processes stop. The link is removed only if it was left
// dangling.
void MeterSim::Impl::teardown() {
  serial.close();
  tcp.close();
  listener.stop();
  tcp_pair.stop();
  serial_pair.stop();
  const QFileInfo li(link);
  if (li.isSymLink() && !li.exists()) QFile::remove(link);
  dir.reset();
  port = -1;
}

// Requests are taken while replies wait for their time, so a late reply goes out after the
// master's next request has arrived, and that request is answered after it.
void MeterSim::Impl::loop() {
  Port* ports[] = {&serial, &tcp};
  Socat* procs[] = {&serial_pair, &tcp_pair, &listener};
  for (;;) {
    // The wake descriptor is always at index 0; the rest follow in `polled_ports`, then
    // `polled_procs` order.
    std::vector<pollfd> fds{{wake, POLLIN, 0}};
    std::vector<Port*> polled_ports;
    std::vector<Socat*> polled_procs;
    std::optional<Clock::time_point> next;
    for (Port* p : ports) {
      if (!p->alive) continue;
      fds.push_back({p->fd, POLLIN, 0});
      polled_ports.push_back(p);
      // The timeout is the earliest due byte across all port queues.
      if (!p->out.empty()) next = std::min(next.value_or(Clock::time_point::max()), due(p->out.front()));
    }
    for (Socat* s : procs) {
      if (s->diagnostics_fd() < 0) continue;
      fds.push_back({s->diagnostics_fd(), POLLIN, 0});
      polled_procs.push_back(s);
    }
    timespec wait{};
    if (next) {
      // An overdue byte gives a zero wait, so ppoll returns at once. With no deadline, ppoll waits
      // without limit.
      const qint64 ns = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(*next - Clock::now()).count());
      wait = {time_t(ns / 1000000000), long(ns % 1000000000)};
    }
    if (ppoll(fds.data(), nfds_t(fds.size()), next ? &wait : nullptr, nullptr) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop request ends the loop before any more requests are served.
    if (fds[0].revents) return;
    // revents are read back in the same order the descriptors were pushed.
    size_t i = 1;
    for (Port* p : polled_ports) {
      const short ev = fds[i++].revents;
      if (ev & POLLIN) serve(*p);
      if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
        p->alive = false;  // its socat has gone
        p->out.clear();
      }
    }
    for (Socat* s : polled_procs)
      if (fds[i++].revents) s->drain();  // socat blocks once its diagnostics pipe is full
    // Flushing after serving lets a reply with no delay go out in the same pass.
    for (Port* p : polled_ports)
      if (p->alive) flush(*p);
  }
}

void MeterSim::Impl::serve(Port& p) {
  uint8_t buf[MODBUS_RTU_MAX_ADU_LENGTH];
  // A negative result is a bad or cut-off frame. A result of 0 is a whole frame for another slave,
  // whose length comes from `frame_length`, capped at the buffer size.
  const int rc = modbus_receive(p.rx, buf);
  if (rc < 0) return;  // bad CRC, broken or cut-off frame: the meter stays silent
  const Clock::time_point arrived = Clock::now();
  const int n = rc > 0 ? rc : std::min(frame_length(buf), int(sizeof buf));
  const QByteArray req(reinterpret_cast<const char*>(buf), n);
  record(req, arrived);
  // A frame for another slave is logged but not answered, and the receiving context is renewed.
  if (rc == 0) {
    p.renew_rx(opt.slave);
    return;
  }
  const int fn = uint8_t(req[1]);
  // Only these two functions carry a register count in bytes 4–5; for the others, faults match
  // with count 0.
  const bool counted = fn == MODBUS_FC_READ_HOLDING_REGISTERS || fn == MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
  const Fault f = take_fault(fn, be16(req.constData() + 2), counted ? be16(req.constData() + 4) : 0);
  // A `from_request` fault counts its delay from arrival even while the port is busy. Otherwise
  // the delay starts once the previous reply has finished. `queue` still keeps the replies in
  // order.
  queue(p, plan_reply(answer(req, f), f), f.from_request ? arrived : std::max(arrived, p.free_at));
}

void MeterSim::Impl::record(const QByteArray& req, Clock::time_point arrived) {
  Request r;
  r.frame = req;
  r.slave = uint8_t(req[0]);
  r.function = uint8_t(req[1]);
  // Start and count are filled in only for frames of 8 bytes or more.
  if (req.size() >= 8) {
    r.start = be16(req.constData() + 2);
    r.count = be16(req.constData() + 4);
  }
  r.t_ms = ms_of(arrived);
  std::lock_guard<std::mutex> g(m);
  // At 100000 entries the oldest 50000 are dropped in one step.
  if (log.size() >= kLogLimit) log.erase(log.begin(), log.begin() + kLogLimit / 2);
  log.push_back(std::move(r));
}

// Takes the first queued fault that matches. Function 0, a negative start and a zero register
// count each match anything. A stuck-page fault matches only a write-multiple with a count that
// starts below register 2. Each match uses one of the fault's count; a fault with count 2 fires on
// two matching requests and is then removed.
Fault MeterSim::Impl::take_fault(int function, int start, int count) {
  const bool page_write = function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS && start < 2 && count > 0;
  std::lock_guard<std::mutex> g(m);
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->function != 0 && it->function != function) continue;
    if (it->start >= 0 && it->start != start) continue;
    if (it->registers > 0 && it->registers != count) continue;
    if (it->kind == Fault::stuck_page && !page_write) continue;
    const Fault f = *it;
    if (--it->count <= 0) faults.erase(it);
    return f;
  }
  return {};
}

QByteArray MeterSim::Impl::answer(const QByteArray& req, const Fault& f) {
  const int fn = uint8_t(req[1]);
  const int start = be16(req.constData() + 2);
  std::lock_guard<std::mutex> g(m);
  // Live values are moved to the current time before each answer, so successive reads see them
  // change.
  if (opt.live_motion) live.move(map, std::chrono::duration<double>(Clock::now() - t0).count());
  QByteArray reply;
  if (f.kind == Fault::exception) {
    reply = builder.exception(req, f.exception_code);
  } else if (fn == MODBUS_FC_READ_HOLDING_REGISTERS) {
    reply = read_reply(req, start, be16(req.constData() + 4));
  } else if (fn == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) {
    reply = write_reply(req, start, be16(req.constData() + 4), f.kind == Fault::stuck_page);
  } else {
    reply = builder.exception(req, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
  }
  // A broadcast (slave 0) is still carried out, including any write, but gets no reply.
  return req[0] == 0 ? QByteArray() : reply;  // broadcasts get no answer
}

QByteArray MeterSim::Impl::read_reply(const QByteArray& req, int start, int count) {
  // A range that runs past the map gets an illegal-data-address exception.
  if (start + count > RegisterMap::kSize) return builder.exception(req, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
  const std::vector<uint16_t> words = map.read_block(start, count);
  // Reads longer than libmodbus's register limit get their reply built by `long_read_reply`.
  if (count > MODBUS_MAX_READ_REGISTERS) return long_read_reply(uint8_t(req[0]), words);
  // A mapping covering only start to start + count, filled with the map's words, lets libmodbus
  // build the reply.
  modbus_mapping_t* mm = modbus_mapping_new_start_address(0, 0, 0, 0, start, count, 0, 0);
  if (!mm) return builder.exception(req, MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
  std::copy(words.begin(), words.end(), mm->tab_registers);
  const QByteArray reply = builder.reply(req, mm);
  modbus_mapping_free(mm);
  return reply;
}

QByteArray MeterSim::Impl::write_reply(const QByteArray& req, int start, int count, bool stuck_page) {
  if (start + count > RegisterMap::kSize) return builder.exception(req, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
  // libmodbus takes the written values into the mapping; n caps the count at its write limit and
  // at 0 below.
  const int n = std::clamp(count, 0, MODBUS_MAX_WRITE_REGISTERS);
  modbus_mapping_t* mm = modbus_mapping_new_start_address(0, 0, 0, 0, start, n, 0, 0);
  if (!mm) return builder.exception(req, MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
  const QByteArray reply = builder.reply(req, mm);
  // Only a normal 8-byte echo without the exception bit (0x80) commits the written values.
  const bool accepted = reply.size() == 8 && !(uint8_t(reply[1]) & 0x80);
  for (int k = 0; accepted && k < n; ++k) {
    if (stuck_page && start + k < 2) continue;  // echoed, but the meter keeps its page
    map.write(start + k, mm->tab_registers[k]);
  }
  modbus_mapping_free(mm);
  // Any accepted write that touches either word of the command pair at `rec_ctl` runs the command.
  // For example, a one-register write at rec_ctl + 1 qualifies, and the command is read from both
  // words.
  if (accepted && start <= rec_ctl + 1 && start + n > rec_ctl)
    records.command(int32_t((uint32_t(map.read_on(0, rec_ctl)) << 16) | map.read_on(0, rec_ctl + 1)));
  return reply;
}

Clock::duration MeterSim::Impl::byte_time() const {
  // At 10 bits a byte, 9600 baud gives 1e10 / 9600 ≈ 1.04 ms a byte.
  if (opt.baud <= 0) return Clock::duration::zero();
  return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(qint64(1e10 / opt.baud)));
}

// The first piece's delay counts from `from`; a meter answers in order all the same, so the
// reply never starts before the one before it has gone out.
void MeterSim::Impl::queue(Port& p, const std::vector<Piece>& pieces, Clock::time_point from) {
  if (pieces.empty()) return;
  Clock::time_point t = from;
  for (const Piece& piece : pieces) {
    // Each piece starts after its own delay but never before the port is free. t then moves past
    // the piece's bytes, so the next delay counts from the end of this piece.
    t = std::max(t + std::chrono::milliseconds(piece.delay_ms), p.free_at);
    p.out.push_back({t, piece.bytes});
    t += byte_time() * piece.bytes.size();
  }
  p.free_at = t;
}

// With zero byte time the first byte is due at start.
Clock::time_point MeterSim::Impl::due(const Outgoing& o) const { return o.start + byte_time() * (o.sent + 1); }

// Sends only the bytes whose time has come, (now − start) / byte time rounded down: 2.5 byte times
// after start, two bytes are out. It stops at the first reply not yet finished, so replies never
// overtake each other.
void MeterSim::Impl::flush(Port& p) {
  const Clock::duration byte = byte_time();
  while (!p.out.empty()) {
    Outgoing& o = p.out.front();
    const Clock::time_point now = Clock::now();
    if (now < o.start) return;
    const int n = int(o.bytes.size());
    const int ready = byte == Clock::duration::zero() ? n : std::min<qint64>(n, (now - o.start) / byte);
    if (ready > o.sent) {
      // A failed write drops everything queued on the port.
      if (!write_all(p.fd, o.bytes.constData() + o.sent, ready - o.sent)) {
        p.out.clear();
        return;
      }
      o.sent = ready;
    }
    if (o.sent < n) return;
    p.out.pop_front();
  }
}

// Handles partial writes. On EAGAIN it waits for the descriptor to take more, and a stop request
// or an error on the descriptor gives false.
bool MeterSim::Impl::write_all(int fd, const char* data, int n) {
  while (n > 0) {
    const ssize_t w = write(fd, data, size_t(n));
    if (w > 0) {
      data += w;
      n -= int(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return false;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[1].revents) return false;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
  }
  return true;
}

MeterSim::MeterSim(const Options& opt) : d_(std::make_unique<Impl>(opt)) {}

// The destructor stops and joins the worker.
MeterSim::~MeterSim() { stop(); }

bool MeterSim::start(QString* error) { return d_->start(error); }

void MeterSim::stop() { d_->stop(); }

// Set by setup, so it is meaningful only after a successful start.
QString MeterSim::link_path() const { return d_->link; }

// Stays −1 unless the TCP listener is running.
int MeterSim::tcp_port() const { return d_->port; }

void MeterSim::push_fault(const Fault& f) {
  // A fault with a count below 1 would never fire, so it is not queued.
  if (f.count < 1) return;
  std::lock_guard<std::mutex> g(d_->m);
  d_->faults.push_back(f);
}

void MeterSim::clear_faults() {
  std::lock_guard<std::mutex> g(d_->m);
  d_->faults.clear();
}

std::vector<Request> MeterSim::requests() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->log;
}

void MeterSim::clear_requests() {
  std::lock_guard<std::mutex> g(d_->m);
  d_->log.clear();
}

void MeterSim::set_reg(int addr, uint16_t value) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->map.set(addr, value);
}

uint16_t MeterSim::reg(int addr) const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->map.read(addr);
}

// The float's bits are stored as a 32-bit value, high word at addr.
void MeterSim::set_float(int addr, float v) { set_long(addr, int32_t(float_bits(v))); }

void MeterSim::set_long(int addr, int32_t v) {
  std::lock_guard<std::mutex> g(d_->m);
  // High word first, as the page-0 readers decode it.
  d_->map.set(addr, uint16_t(uint32_t(v) >> 16));
  d_->map.set(addr + 1, uint16_t(uint32_t(v) & 0xFFFF));
}

uint32_t MeterSim::page_word() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->map.page_word();
}

int MeterSim::add_table(const RegTable& t) {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->map.add_table(t);
}

uint16_t MeterSim::page0_reg(int addr) const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->map.read_on(0, addr);
}

int32_t MeterSim::page0_long(int addr) const {
  std::lock_guard<std::mutex> g(d_->m);
  return int32_t((uint32_t(d_->map.read_on(0, addr)) << 16) | d_->map.read_on(0, addr + 1));
}

float MeterSim::page0_float(int addr) const { return bits_float(uint32_t(page0_long(addr))); }

// Block k's six bytes come from registers 2 + 3k to 4 + 3k, high byte first. A k outside 0–10
// gives an empty array.
QByteArray MeterSim::identity(int k) const {
  QByteArray text;
  if (k < 0 || k > 10) return text;
  for (int r = 0; r < 3; ++r) {
    const uint16_t w = page0_reg(2 + 3 * k + r);
    text.append(char(w >> 8));
    text.append(char(w & 0xFF));
  }
  return text;
}

bool MeterSim::set_records(int count, int length) {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->records.set(count, length);
}

int MeterSim::records() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->records.count();
}

int MeterSim::record_length() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->records.length();
}

int MeterSim::records_per_page() const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->records.per_page();
}

QByteArray MeterSim::record_bytes(int j) const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->records.record(j);
}

void MeterSim::corrupt_record(int j) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->records.corrupt(j);
}

void MeterSim::set_page_report(uint32_t page, uint32_t reported) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->records.report_page(page, reported);
}

void MeterSim::set_count_report(int32_t reported) {
  std::lock_guard<std::mutex> g(d_->m);
  d_->records.report_count(reported);
}

bool MeterSim::harmonics(int pair, Harmonics* out) const {
  std::lock_guard<std::mutex> g(d_->m);
  return d_->harmonics.read(d_->map, pair, out);
}

}  // namespace sim
