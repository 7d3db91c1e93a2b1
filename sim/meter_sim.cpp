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
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "sim/fault_plan.h"
#include "sim/live_blocks.h"
#include "sim/register_map.h"
#include "sim/reply.h"
#include "sim/socat.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartTimeoutMs = 3000;
constexpr size_t kLogLimit = 100000;  // a long demo run drops the oldest half beyond this
constexpr int kByteTimeoutUs = 100000;

qint64 now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

int be16(const char* p) { return (uint8_t(p[0]) << 8) | uint8_t(p[1]); }

// Length of a frame that libmodbus took whole but left for another slave.
int frame_length(const uint8_t* f) {
  const int fn = f[1];
  if (fn == MODBUS_FC_WRITE_MULTIPLE_COILS || fn == MODBUS_FC_WRITE_MULTIPLE_REGISTERS) return 9 + f[6];
  return fn <= MODBUS_FC_WRITE_SINGLE_REGISTER ? 8 : 4;
}

// Paths go into socat's address syntax, where ',', ':' and '!' have meanings of their own.
bool plain_path(const QString& p) {
  static const QRegularExpression ok("^[A-Za-z0-9_./+@-]+$");
  return ok.match(p).hasMatch();
}

QString pty_address(const QString& link) { return "pty,raw,echo=0,link=" + link; }

const QRegularExpression& pair_ready() {
  static const QRegularExpression re("starting data transfer loop");
  return re;
}

const QRegularExpression& listening() {
  static const QRegularExpression re("listening on AF=2 127\\.0\\.0\\.1:(\\d+)");
  return re;
}

}  // namespace

const char* model_name(Model m) {
  switch (m) {
    case Model::velmar: return "velmar";
    case Model::tessra: return "tessra";
    case Model::korvin: return "korvin";
  }
  return "";
}

bool model_from_name(const QString& name, Model* m) {
  for (Model c : {Model::velmar, Model::tessra, Model::korvin}) {
    if (name == model_name(c)) {
      *m = c;
      return true;
    }
  }
  return false;
}

// One pty that the meter serves.
struct Port {
  modbus_t* line = nullptr;  // opened the pty and set up its line
  modbus_t* rx = nullptr;    // receives on the line's descriptor
  QString device;
  int fd = -1;
  bool alive = false;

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
    if (rx) modbus_free(rx);
    rx = modbus_new_rtu(qPrintable(device), 115200, 'N', 8, 1);
    if (!rx) return false;
    modbus_set_socket(rx, fd);
    modbus_set_byte_timeout(rx, 0, kByteTimeoutUs);
    return modbus_set_slave(rx, slave) == 0;
  }

  void close() {
    if (rx) modbus_free(rx);
    if (line) {
      if (fd >= 0) modbus_close(line);
      modbus_free(line);
    }
    rx = line = nullptr;
    fd = -1;
    alive = false;
  }
};

class MeterSim::Impl {
 public:
  explicit Impl(const Options& o) : opt(o), live(o.model, map) {}

  bool start(QString* error);
  void stop();

  const Options opt;
  mutable std::mutex m;  // guards map, live, faults and log
  RegisterMap map;
  LiveBlocks live;
  std::deque<Fault> faults;
  std::vector<Request> log;

  // Set up by the worker before start() returns; fixed while it runs.
  QString link;
  std::atomic<int> port{-1};

 private:
  void run();
  QString setup();
  void teardown();
  void loop();
  void serve(Port& p);
  void record(const QByteArray& req);
  Fault take_fault(int function, int start, int count);
  QByteArray answer(const QByteArray& req, const Fault& f);
  QByteArray read_reply(const QByteArray& req, int start, int count);
  QByteArray write_reply(const QByteArray& req, int start, int count, bool stuck_page);
  void send(Port& p, const std::vector<Piece>& pieces);
  bool write_paced(int fd, const QByteArray& bytes);
  bool write_all(int fd, const char* data, int n);
  bool pause_us(qint64 us);  // false when stopping

  std::thread worker;
  std::promise<QString> ready;
  int wake = -1;
  std::unique_ptr<QTemporaryDir> dir;
  Socat serial_pair, tcp_pair, listener;
  Port serial, tcp;
  ReplyBuilder builder;
  Clock::time_point t0;
};

bool MeterSim::Impl::start(QString* error) {
  if (worker.joinable()) return true;
  wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ready = std::promise<QString>();
  std::future<QString> started = ready.get_future();
  // socat is started by the worker: it is tied to that thread's life.
  worker = std::thread(&Impl::run, this);
  const QString e = started.get();
  if (e.isEmpty()) return true;
  worker.join();
  close(wake);
  wake = -1;
  if (error) *error = e;
  return false;
}

void MeterSim::Impl::stop() {
  if (!worker.joinable()) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t w = write(wake, &one, sizeof one);  // cannot fail: one count
  worker.join();
  close(wake);
  wake = -1;
}

void MeterSim::Impl::run() {
  const QString e = setup();
  const bool ok = e.isEmpty();
  ready.set_value(e);
  if (ok) loop();
  teardown();
}

QString MeterSim::Impl::setup() {
  if (!builder.ok()) return "cannot set up libmodbus";
  dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/meter-sim-XXXXXX");
  if (!dir->isValid()) return "cannot make a temporary folder: " + dir->errorString();
  link = opt.link_path.isEmpty() ? dir->filePath("ttyMeter") : QFileInfo(opt.link_path).absoluteFilePath();
  const QString sim_link = dir->filePath("meter");
  const QString tcp_link = dir->filePath("tcp");
  const QString tcp_sim_link = dir->filePath("tcp-meter");
  for (const QString& p : {link, sim_link})
    if (!plain_path(p)) return "path not usable for a pty link: " + p;
  const QFileInfo li(link);
  if (li.isSymLink() && !li.exists()) {
    QFile::remove(link);  // left by a simulator that was killed
  } else if (li.exists() || li.isSymLink()) {
    return "link path in use: " + link;
  }

  QString err;
  if (!serial_pair.start({"-d", "-d", pty_address(link), pty_address(sim_link)}, &err)) return err;
  if (opt.tcp_port >= 0) {
    // Each connection opens the pty afresh; -t 0 lets a closed one release it at once.
    if (!tcp_pair.start({"-d", "-d", pty_address(tcp_link), pty_address(tcp_sim_link)}, &err)) return err;
    const QString listen = QString("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(opt.tcp_port);
    if (!listener.start({"-d", "-d", "-t", "0", listen, "FILE:" + tcp_link + ",raw,echo=0"}, &err)) return err;
  }
  if (!serial_pair.wait_for(pair_ready(), kStartTimeoutMs, nullptr, &err)) return err;
  if (!serial.open(sim_link, opt.slave, &err)) return err;
  if (opt.tcp_port >= 0) {
    QRegularExpressionMatch m;
    if (!tcp_pair.wait_for(pair_ready(), kStartTimeoutMs, nullptr, &err)) return err;
    if (!listener.wait_for(listening(), kStartTimeoutMs, &m, &err)) return err;
    port = m.captured(1).toInt();
    if (!tcp.open(tcp_sim_link, opt.slave, &err)) return err;
  }
  t0 = Clock::now();
  return {};
}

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

void MeterSim::Impl::loop() {
  Port* ports[] = {&serial, &tcp};
  Socat* procs[] = {&serial_pair, &tcp_pair, &listener};
  for (;;) {
    std::vector<pollfd> fds{{wake, POLLIN, 0}};
    std::vector<Port*> polled_ports;
    std::vector<Socat*> polled_procs;
    for (Port* p : ports) {
      if (!p->alive) continue;
      fds.push_back({p->fd, POLLIN, 0});
      polled_ports.push_back(p);
    }
    for (Socat* s : procs) {
      if (s->diagnostics_fd() < 0) continue;
      fds.push_back({s->diagnostics_fd(), POLLIN, 0});
      polled_procs.push_back(s);
    }
    if (poll(fds.data(), nfds_t(fds.size()), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    size_t i = 1;
    for (Port* p : polled_ports) {
      const short ev = fds[i++].revents;
      if (ev & POLLIN) serve(*p);
      if (ev & (POLLHUP | POLLERR | POLLNVAL)) p->alive = false;  // its socat has gone
    }
    for (Socat* s : polled_procs)
      if (fds[i++].revents) s->drain();  // socat blocks once its diagnostics pipe is full
  }
}

void MeterSim::Impl::serve(Port& p) {
  uint8_t buf[MODBUS_RTU_MAX_ADU_LENGTH];
  const int rc = modbus_receive(p.rx, buf);
  if (rc < 0) return;  // bad CRC, broken or cut-off frame: the meter stays silent
  const int n = rc > 0 ? rc : std::min(frame_length(buf), int(sizeof buf));
  const QByteArray req(reinterpret_cast<const char*>(buf), n);
  record(req);
  if (rc == 0) {
    p.renew_rx(opt.slave);
    return;
  }
  const int fn = uint8_t(req[1]);
  const bool counted = fn == MODBUS_FC_READ_HOLDING_REGISTERS || fn == MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
  const Fault f = take_fault(fn, be16(req.constData() + 2), counted ? be16(req.constData() + 4) : 0);
  send(p, plan_reply(answer(req, f), f));
}

void MeterSim::Impl::record(const QByteArray& req) {
  Request r;
  r.frame = req;
  r.slave = uint8_t(req[0]);
  r.function = uint8_t(req[1]);
  if (req.size() >= 8) {
    r.start = be16(req.constData() + 2);
    r.count = be16(req.constData() + 4);
  }
  r.t_ms = now_ms();
  std::lock_guard<std::mutex> g(m);
  if (log.size() >= kLogLimit) log.erase(log.begin(), log.begin() + kLogLimit / 2);
  log.push_back(std::move(r));
}

Fault MeterSim::Impl::take_fault(int function, int start, int count) {
  const bool page_write = function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS && start < 2 && count > 0;
  std::lock_guard<std::mutex> g(m);
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if (it->function != 0 && it->function != function) continue;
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
  return req[0] == 0 ? QByteArray() : reply;  // broadcasts get no answer
}

QByteArray MeterSim::Impl::read_reply(const QByteArray& req, int start, int count) {
  if (start + count > RegisterMap::kSize) return builder.exception(req, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
  const std::vector<uint16_t> words = map.read_block(start, count);
  if (count > MODBUS_MAX_READ_REGISTERS) return long_read_reply(uint8_t(req[0]), words);
  modbus_mapping_t* mm = modbus_mapping_new_start_address(0, 0, 0, 0, start, count, 0, 0);
  if (!mm) return builder.exception(req, MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
  std::copy(words.begin(), words.end(), mm->tab_registers);
  const QByteArray reply = builder.reply(req, mm);
  modbus_mapping_free(mm);
  return reply;
}

QByteArray MeterSim::Impl::write_reply(const QByteArray& req, int start, int count, bool stuck_page) {
  if (start + count > RegisterMap::kSize) return builder.exception(req, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
  const int n = std::clamp(count, 0, MODBUS_MAX_WRITE_REGISTERS);
  modbus_mapping_t* mm = modbus_mapping_new_start_address(0, 0, 0, 0, start, n, 0, 0);
  if (!mm) return builder.exception(req, MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
  const QByteArray reply = builder.reply(req, mm);
  const bool accepted = reply.size() == 8 && !(uint8_t(reply[1]) & 0x80);
  for (int k = 0; accepted && k < n; ++k) {
    if (stuck_page && start + k < 2) continue;  // echoed, but the meter keeps its page
    map.write(start + k, mm->tab_registers[k]);
  }
  modbus_mapping_free(mm);
  return reply;
}

void MeterSim::Impl::send(Port& p, const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    if (piece.delay_ms > 0 && !pause_us(qint64(piece.delay_ms) * 1000)) return;
    if (!write_paced(p.fd, piece.bytes)) return;
  }
}

bool MeterSim::Impl::write_paced(int fd, const QByteArray& bytes) {
  const int n = int(bytes.size());
  if (opt.baud <= 0) return write_all(fd, bytes.constData(), n);
  // Byte k is complete on the wire (k + 1) byte times after the first bit.
  const double byte_us = 1e7 / opt.baud;
  const Clock::time_point begin = Clock::now();
  int sent = 0;
  while (sent < n) {
    const double elapsed_us = std::chrono::duration<double, std::micro>(Clock::now() - begin).count();
    const int due = std::min(n, int(elapsed_us / byte_us));
    if (due > sent) {
      if (!write_all(fd, bytes.constData() + sent, due - sent)) return false;
      sent = due;
    } else if (!pause_us(qint64((sent + 1) * byte_us - elapsed_us) + 1)) {
      return false;
    }
  }
  return true;
}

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

bool MeterSim::Impl::pause_us(qint64 us) {
  us = std::max<qint64>(us, 0);
  const timespec ts{time_t(us / 1000000), long(us % 1000000) * 1000};
  pollfd p{wake, POLLIN, 0};
  return ppoll(&p, 1, &ts, nullptr) == 0;
}

MeterSim::MeterSim(const Options& opt) : d_(std::make_unique<Impl>(opt)) {}

MeterSim::~MeterSim() { stop(); }

bool MeterSim::start(QString* error) { return d_->start(error); }

void MeterSim::stop() { d_->stop(); }

QString MeterSim::link_path() const { return d_->link; }

int MeterSim::tcp_port() const { return d_->port; }

void MeterSim::push_fault(const Fault& f) {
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

void MeterSim::set_float(int addr, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  set_long(addr, int32_t(bits));
}

void MeterSim::set_long(int addr, int32_t v) {
  std::lock_guard<std::mutex> g(d_->m);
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

}  // namespace sim
