#include "link/link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "link/frame_log.h"
#include "link/frames.h"
#include "link/net_transport.h"
#include "core/rounding.h"
#include "link/serial_transport.h"

namespace meter {

namespace {

constexpr int kBoundFactor = 10;  // a wait that bytes keep alive ends at this many intervals
constexpr int kReadAttempts = 3;

QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

Status status_of(int16_t flag) {
  switch (flag) {
    case rx_ok: return Status::ok;
    case rx_bad: return Status::bad_reply;
    default: return Status::no_reply;
  }
}

}  // namespace

class MeterLink::Impl {
 public:
  explicit Impl(MeterLink& link);
  SetResult run(const QByteArray& request, int attempts, const Profile& p);
  SetResult write(uint8_t hi, uint8_t lo, const ValBuf& val, const Profile& p);
  void abort();
  QString ready_serial(int port, int baud);  // the serial port so set up, open

  MeterLink& q;
  SerialTransport serial;
  NetTransport net;
  std::function<QString(int)> resolver;
  bool hold = false;
  QMetaObject::Connection owner_watch;
  QPointer<QObject> keeper;
  int kept_port = 0, kept_baud = 0;  // the keeper's set-up
  bool keeping = false;              // the transaction under way is the keeper's read
  bool close_after = false;          // ... and its port is closed when it ends

  bool open_for_late = false;  // the port is left open only to see an abandoned reply's rest come
  void close_serial();

 private:
  enum class Phase { idle, quiet, reply };

  // A reply that may still come: to an attempt that timed out (overdue already: the next
  // request waits for a quiet line) or to one whose wait was abandoned (it may come as late as
  // that wait allowed: the next request waits until it has come whole or that time is over).
  struct Late {
    Transport* t = nullptr;  // null: none
    bool abandoned = false;
    int want = 0;            // timed out: the reply's length
    int rest = 0;            // abandoned: its bytes still to come
    qint64 until = 0;        // ... when its wait would have ended, on `clock`
    qint64 bound = 0;        // ... paced: the end of that wait's bound
    int idle = 0;            // ... paced: how long that wait ran on after a byte
  };

  QString ready(Transport*& t, bool keeper_write);
  int budget(Transport* t, int interval);
  void wait_quiet(Transport* t, int interval);
  void wait_late(Transport* t);
  void leave_late(Transport* t);
  void count_late(Transport* t, qsizetype bytes);
  void late_over();
  void attempt(Transport* t, const QByteArray& request, int interval);
  void arm(Transport* t, Phase p, int ms);
  void wait();
  void extend();
  void on_arrived(Transport* t);
  void on_timeout();
  void failed(Transport* t, const QString& why);
  void stop(Status why, const QString& description);
  void end_wait();
  void end_attempt(int16_t flag);

  QTimer timer;
  QElapsedTimer since;          // from the send, or from the start of a quiet wait
  QElapsedTimer first_wait;     // from the transaction's first wait
  Transport* active = nullptr;  // transport of the wait under way; null when none waits
  Phase phase = Phase::idle;
  QEventLoop* loop = nullptr;
  int want = 0;
  bool check_all = false;
  int idle_ms = 0;              // network reply, and quiet line: the span without a byte that ends it
  int bound_ms = 0;             // ... and the whole wait at the most
  bool timed_out = false;       // an attempt of this transaction ended by its time-out
  Status stopped = Status::ok;  // abort or a broken channel: no further attempts
  QString stop_error;
  Late late;
  QElapsedTimer clock;          // the late reply's times
  QTimer late_timer;            // its time is over while no transaction waits for it
};

MeterLink::Impl::Impl(MeterLink& link) : q(link) {
  clock.start();
  for (QTimer* each : {&timer, &late_timer}) {
    each->setSingleShot(true);
    each->setTimerType(Qt::PreciseTimer);
  }
  QObject::connect(&timer, &QTimer::timeout, &q, [this] { on_timeout(); });
  QObject::connect(&late_timer, &QTimer::timeout, &q, [this] { late_over(); });
  for (Transport* t : {static_cast<Transport*>(&serial), static_cast<Transport*>(&net)}) {
    QObject::connect(t, &Transport::arrived, &q, [this, t] { on_arrived(t); });
    QObject::connect(t, &Transport::line_error, &q, [this, t](const QString& why) {
      if (t == active && phase == Phase::reply) end_attempt(rx_bad);
      else failed(t, why);
    });
    QObject::connect(t, &Transport::lost, &q, [this, t](const QString& why) { failed(t, why); });
  }
  QObject::connect(&net, &NetTransport::connected, &q, &MeterLink::net_connected);
  QObject::connect(&net, &NetTransport::closed, &q, &MeterLink::net_closed);
  QObject::connect(&net, &NetTransport::failed, &q, &MeterLink::net_failed);
}

// The transport of this attempt, made ready to send: the serial port is set up from com_set,
// or for the keeper's read as the keeper's port was set up.
QString MeterLink::Impl::ready(Transport*& t, bool keeper_write) {
  if (q.link_mode == LinkMode::network) {
    t = &net;
    return net.prepare();
  }
  t = &serial;
  if (keeping) return ready_serial(kept_port, kept_baud);
  if (keeper_write) {
    kept_port = q.com_set[1];
    kept_baud = q.com_set[2];
  }
  return ready_serial(q.com_set[1], q.com_set[2]);
}

QString MeterLink::Impl::ready_serial(int port, int baud) {
  const QString device = port >= 1 ? q.port_device(port) : QString();
  if (device.isEmpty()) return link_error::no_port;
  serial.configure(device, baud);
  return serial.prepare();
}

// What is left of the transaction's time over a paced channel: ten intervals from its first
// wait, retries and quiet-line wait included, so that a peer trickling bytes cannot hold the
// program. Otherwise there is no bound beyond each wait's own.
int MeterLink::Impl::budget(Transport* t, int interval) {
  if (!first_wait.isValid()) first_wait.start();
  if (!t->paced()) return INT32_MAX;
  return int(std::max<qint64>(0, qint64(kBoundFactor) * interval - first_wait.elapsed()));
}

// Waits until no byte has come for a span and drops what came: a late reply to an attempt
// that timed out would pass for the reply to the next request when both have its length.
void MeterLink::Impl::wait_quiet(Transport* t, int interval) {
  const int span = t->quiet_span(interval, late.want);
  qCDebug(lc_frames).noquote() << "waiting for a quiet line," << span << "ms";
  idle_ms = span;
  bound_ms = std::min(kBoundFactor * span, budget(t, interval));
  arm(t, Phase::quiet, std::min(span, bound_ms));
  wait();
  t->discard();
  // A line that the transaction's bound cut off is not quiet: the next one waits again.
  if (stopped == Status::ok && budget(t, interval) > 0) late = {};
}

// An abandoned attempt's reply: what is still to come of it is dropped as it comes, until it
// has come whole or its own wait would have ended. Its time is not this transaction's.
void MeterLink::Impl::wait_late(Transport* t) {
  const qint64 left = late.until - clock.elapsed();
  if (left > 0) {
    qCDebug(lc_frames).noquote() << "waiting for" << late.rest << "bytes of an abandoned reply, at most" << left << "ms";
    arm(t, Phase::quiet, int(std::min<qint64>(left, INT32_MAX)));
    wait();
  }
  t->discard();
  if (stopped == Status::ok) late_over();  // an abort here leaves it as it is
}

// At an abort in a reply wait: how much of the reply is still to come and until when.
void MeterLink::Impl::leave_late(Transport* t) {
  const qint64 now = clock.elapsed();
  late = {};
  late_timer.stop();
  const int rest = want - int(std::min<qsizetype>(t->take().size(), want));  // what came is dropped
  if (rest == 0) return;
  late.t = t;
  late.abandoned = true;
  late.rest = rest;
  late.until = now + std::max(0, timer.remainingTime());
  late.bound = now - since.elapsed() + bound_ms;
  late.idle = t->paced() ? idle_ms : 0;
  late_timer.start(int(std::min<qint64>(late.until - now, INT32_MAX)));
}

// Bytes of an abandoned reply came; over a paced channel its wait would have run on.
void MeterLink::Impl::count_late(Transport* t, qsizetype bytes) {
  late.rest -= int(std::min<qsizetype>(bytes, late.rest));
  if (late.rest == 0) return late_over();
  const qint64 now = clock.elapsed();
  if (late.idle > 0) late.until = std::min(now + late.idle, late.bound);
  const int left = int(std::clamp<qint64>(late.until - now, 0, INT32_MAX));
  if (t == active) timer.start(left);
  else late_timer.start(left);
}

// Nothing more of the abandoned reply is awaited; a wait for it under way ends.
void MeterLink::Impl::late_over() {
  if (!late.abandoned) return;
  late = {};
  late_timer.stop();
  if (active && phase == Phase::quiet) end_wait();
  if (open_for_late && !q.waiting_) serial.close();
  open_for_late = false;
}

// Where no hold or keeper wants the serial port any more; left open while an abandoned reply
// may still come over it (closed, a real adapter never shows what came meanwhile).
void MeterLink::Impl::close_serial() {
  if (late.abandoned && late.t == &serial && serial.is_open()) {
    open_for_late = true;
    return;
  }
  open_for_late = false;
  serial.close();
}

// The channel failed outside a reply wait that takes it: a wait on it ends with its
// description; an open port that no wait uses is closed at once, so nothing polls a dead one.
void MeterLink::Impl::failed(Transport* t, const QString& why) {
  if (t == active) stop(Status::error, why);
  else t->abandon();
}

// A paced reply's wait runs on while bytes come, within the transaction's bound.
void MeterLink::Impl::attempt(Transport* t, const QByteArray& request, int interval) {
  t->discard();
  q.rx_len_ = t->paced() ? want : 0;
  q.rx_flag_ = rx_wait;
  idle_ms = interval;
  bound_ms = budget(t, interval);
  arm(t, Phase::reply, std::min(t->reply_wait(interval, int(request.size()), want), bound_ms));
  qCDebug(lc_frames).noquote() << "sent" << hex(request) << "want" << want << "bytes";
  const QString err = t->send(request);
  if (!err.isEmpty()) stop(Status::error, err);
  else if (q.rx_flag_ == rx_wait) wait();
}

// Set before the send: a channel that breaks while sending ends this wait.
void MeterLink::Impl::arm(Transport* t, Phase p, int ms) {
  active = t;
  phase = p;
  since.start();
  timer.start(ms);
}

void MeterLink::Impl::wait() {
  QEventLoop l;
  loop = &l;
  l.exec();
  loop = nullptr;
}

// Bytes came: the wait runs on for the idle span from now, but not beyond its bound.
void MeterLink::Impl::extend() {
  const qint64 left = bound_ms - since.elapsed();
  timer.start(int(std::clamp<qint64>(left, 0, idle_ms)));
}

SetResult MeterLink::Impl::run(const QByteArray& request, int attempts, const Profile& p) {
  if (q.waiting_ || (q.op_owner_ && p.owner && p.owner != q.op_owner_))
    return {false, link_error::busy, Status::busy};
  q.waiting_ = true;
  q.tx_buf_ = request;
  emit q.transaction_started();
  want = reply_len(request);
  check_all = p.check_all;
  timed_out = false;
  open_for_late = false;  // the port is this transaction's now
  first_wait.invalidate();
  stopped = Status::ok;
  stop_error.clear();
  const bool keeper_call = keeper && p.owner == keeper;
  const bool read = reads(request);
  keeping = keeper_call && read;

  SetResult r;
  Transport* last = nullptr;  // of the last attempt that waited
  for (int k = 0; k < attempts && !r.ok; ++k) {
    q.rx_buf_.clear();
    Transport* t = nullptr;
    const QString err = ready(t, keeper_call && !read);
    if (!err.isEmpty()) {
      stop(Status::error, err);
    } else {
      if (late.t && late.t != t) late = {};  // it comes over the other channel
      if (late.abandoned) wait_late(t);
      else if (late.t) wait_quiet(t, p.interval_ms);
      if (stopped == Status::ok && budget(t, p.interval_ms) == 0) {
        // Past the bound nothing more is sent: the line never fell quiet, or the attempts so
        // far have used the time up.
        q.rx_flag_ = rx_none;
        r = {false, {}, Status::no_reply};
        break;
      }
      if (stopped == Status::ok) attempt(t, request, p.interval_ms);
    }
    if (stopped != Status::ok) {
      r = {false, stop_error, stopped};
      if (stopped == Status::error && t) t->abandon();
      break;
    }
    r.ok = q.rx_flag_ == rx_ok;
    r.status = status_of(q.rx_flag_);
    last = t;
  }
  r.reply = q.rx_buf_;
  // A reply that timed out may still come; an abandoned one was left at the abort (an earlier
  // transaction's was over before any attempt of this one).
  if (timed_out && !late.abandoned) {
    late = {};
    late.t = last;
    late.want = want;
  }
  timer.stop();
  active = nullptr;
  phase = Phase::idle;
  q.rx_len_ = 0;
  if (!hold && (!keeping || close_after)) close_serial();
  keeping = false;
  close_after = false;
  q.waiting_ = false;
  emit q.transaction_finished();
  return r;
}

SetResult MeterLink::Impl::write(uint8_t hi, uint8_t lo, const ValBuf& val, const Profile& p) {
  const auto frame = wr_frame(q.com_set[0], hi, lo, val);
  if (!frame) return {false, link_error::overflow, Status::error};
  return run(*frame, 1, p);
}

void MeterLink::Impl::on_arrived(Transport* t) {
  if (t != active || phase == Phase::quiet) {  // no reply is awaited: the bytes are stale
    const QByteArray stale = t->take();
    qCDebug(lc_frames).noquote() << "dropped" << hex(stale);
    if (late.abandoned && late.t == t) count_late(t, stale.size());
    else if (t == active) extend();  // the line is not quiet yet
    return;
  }
  if (t->available() < want) {
    if (t->paced()) extend();
    return;
  }
  const QByteArray bytes = t->take();
  q.rx_buf_ = bytes;
  q.rx_len_ = 0;
  const bool whole = t->takes_whole() || check_all;
  const QByteArrayView judged = whole ? QByteArrayView(bytes) : QByteArrayView(bytes).first(want);
  const bool good = reply_ok(judged);
  qCDebug(lc_frames).noquote() << "reply" << hex(bytes) << (good ? "good" : "bad");
  end_attempt(good ? rx_ok : rx_bad);
}

void MeterLink::Impl::on_timeout() {
  if (!active) return;
  if (phase == Phase::quiet) {
    end_wait();
    return;
  }
  timed_out = true;
  if (active->part_is_bad() && active->available() > 0) {
    q.rx_buf_ = active->take();
    qCDebug(lc_frames).noquote() << "time-out, part of a reply" << hex(q.rx_buf_);
    end_attempt(rx_bad);
    return;
  }
  qCDebug(lc_frames).noquote() << "time-out, no reply";
  q.rx_len_ = 0;
  end_attempt(rx_none);
}

// No further attempts: the wait under way ends at once.
void MeterLink::Impl::stop(Status why, const QString& description) {
  if (stopped != Status::ok) return;
  stopped = why;
  stop_error = description;
  qCDebug(lc_frames).noquote() << "stopped:" << description;
  if (why == Status::aborted && phase == Phase::reply && active) leave_late(active);
  if (phase == Phase::reply && q.rx_flag_ == rx_wait) q.rx_flag_ = rx_none;
  end_wait();
}

void MeterLink::Impl::end_wait() {
  timer.stop();
  active = nullptr;
  phase = Phase::idle;
  if (loop) loop->quit();
}

void MeterLink::Impl::end_attempt(int16_t flag) {
  q.rx_flag_ = flag;
  end_wait();
}

// Also between two waits of the transaction: a busy program may take the abort in the same
// pass of the event loop as the end of a wait.
void MeterLink::Impl::abort() {
  if (!q.waiting_) return;
  stop(Status::aborted, link_error::aborted);
}

MeterLink& MeterLink::instance() {
  static MeterLink* link = new MeterLink(QCoreApplication::instance());
  return *link;
}

MeterLink::MeterLink(QObject* parent) : QObject(parent) { d_ = new Impl(*this); }

MeterLink::~MeterLink() { delete d_; }

void MeterLink::set_port_resolver(std::function<QString(int)> resolver) { d_->resolver = std::move(resolver); }

QString MeterLink::port_device(int n) const { return d_->resolver ? d_->resolver(n) : QString(); }

QString MeterLink::settings_string() const { return QString::number(com_set[2]) + ",n,8,1"; }

QString MeterLink::wire_settings() const { return d_->serial.wire_settings(); }

bool MeterLink::port_open() const { return d_->serial.is_open(); }

int MeterLink::port_opens() const { return d_->serial.opens(); }

void MeterLink::net_connect(const QString& host, quint16 port) { d_->net.connect_to(host, port); }

void MeterLink::net_disconnect() { d_->net.disconnect_now(); }

QAbstractSocket::SocketState MeterLink::net_state() const { return d_->net.state(); }

TxResult MeterLink::TX(int32_t addr, uint8_t tp, int cnt, const Profile& p) {
  TxResult r;
  const bool wide = tp == tp_int32 || tp == tp_float;
  if ((tp != tp_int16 && !wide) || cnt < 1 || cnt > 255 || (wide && cnt % 2)) {
    r.error = link_error::bad_argument;
    return r;
  }
  const auto frame = rd_frame(com_set[0], addr, cnt);
  if (!frame) {
    r.error = link_error::overflow;
    return r;
  }
  SetResult s = d_->run(*frame, kReadAttempts, p);
  r.status = s.status;
  r.reply = std::move(s.reply);
  if (!s.ok) {
    r.error = s.error;
    return r;
  }
  auto v = rd_values(r.reply, tp, cnt);
  if (!v) {  // a reply too short to decode is a failed read
    r.status = Status::bad_reply;
    return r;
  }
  r.ok = true;
  r.v = std::move(*v);
  return r;
}

SetResult MeterLink::TX2(int slave, int32_t start, int cnt, const Profile& p) {
  if (start < 0) start += 65536;
  if (cnt < 1) return {false, link_error::bad_argument, Status::error};
  const auto frame = rd_frame(slave, start, cnt);
  if (!frame) return {false, link_error::overflow, Status::error};
  return d_->run(*frame, kReadAttempts, p);
}

SetResult MeterLink::TX_set(int16_t kind, uint8_t hi, uint8_t lo, double v, const Profile& p) {
  if (kind != 1) return d_->write(hi, lo, put_float(float(v)), p);
  const auto n = round32(v);
  if (!n) return {false, link_error::overflow, Status::error};
  return d_->write(hi, lo, put_long(*n), p);
}

SetResult MeterLink::lock_set(int64_t pg, const Profile& p) {
  // Page words are 32-bit patterns: 80000000 hex may come as 2147483648 or as INT32_MIN.
  if (pg < INT32_MIN || pg > int64_t(UINT32_MAX)) return {false, link_error::overflow, Status::error};
  return d_->write(0, 0, put_long(int32_t(uint32_t(pg))), p);
}

SetResult MeterLink::transact(const QByteArray& request, int attempts, const Profile& p) {
  if (reply_len(request) < 1 || attempts < 1) return {false, link_error::bad_argument, Status::error};
  return d_->run(request, attempts, p);
}

void MeterLink::abort() { d_->abort(); }

bool MeterLink::begin_operation(QObject* owner) {
  if (!owner) return false;
  if (op_owner_ == owner) {
    ++op_depth_;
    return true;
  }
  if (op_owner_ || waiting_) return false;
  op_owner_ = owner;
  op_depth_ = 1;
  // A window that goes away never keeps the link locked.
  d_->owner_watch = connect(owner, &QObject::destroyed, this, [this] {
    op_owner_ = nullptr;
    op_depth_ = 0;
    emit operation_finished();
  });
  return true;
}

void MeterLink::end_operation(QObject* owner) {
  if (!owner || owner != op_owner_) return;
  if (--op_depth_ > 0) return;
  op_owner_ = nullptr;
  op_depth_ = 0;
  disconnect(d_->owner_watch);
  emit operation_finished();
}

void MeterLink::set_hold_port(bool hold) {
  d_->hold = hold;
  if (hold) d_->open_for_late = false;  // the port is the holder's now
  else if (!waiting_) d_->close_serial();
}

QString MeterLink::open_held_port() {
  if (waiting_) return link_error::busy;
  d_->serial.close();
  d_->open_for_late = false;
  const QString err = d_->ready_serial(com_set[1], com_set[2]);
  d_->hold = err.isEmpty();
  return err;
}

void MeterLink::set_port_keeper(QObject* window) { d_->keeper = window; }

void MeterLink::set_up_kept_port() {
  close_kept_port();
  d_->kept_port = com_set[1];
  d_->kept_baud = com_set[2];
}

void MeterLink::close_kept_port() {
  if (d_->hold) return;
  if (waiting_) d_->close_after = true;
  else d_->close_serial();
}

}  // namespace meter
