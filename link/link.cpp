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
#include "link/outstanding_replies.h"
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
  // Where no hold or keeper wants the serial port any more: closed once nothing is on its way
  // over it (closed, a real adapter never shows what came meanwhile).
  void close_serial();

  MeterLink& q;
  // Before the transports: a port or socket closed as they go still reports to the link.
  OutstandingReplies replies;
  QElapsedTimer clock;  // the replies' times
  SerialTransport serial;
  NetTransport net;
  std::function<QString(int)> resolver;
  bool hold = false;
  QMetaObject::Connection owner_watch;
  QPointer<QObject> keeper;
  int kept_port = 0, kept_baud = 0;  // the keeper's set-up
  bool keeping = false;              // the transaction under way is the keeper's read
  bool close_after = false;          // ... and its port is closed when it ends
  bool open_for_replies = false;     // the serial port is left open only for replies on their way

 private:
  enum class Phase { idle, drop, reply };

  qint64 now() const { return clock.nsecsElapsed() / 1000; }
  QString ready(Transport*& t, bool keeper_write);
  int budget(Transport* t, int interval);
  bool drop_until(Transport* t, std::function<qint64()> left, qint64 bound_us);
  bool quiet_line(Transport* t, int interval);
  void attempt(Transport* t, const QByteArray& request, int interval);
  void arm(Transport* t, Phase p, int ms);
  void wait();
  void extend();
  void recheck();
  bool on_arrived(Transport* t);  // whether any bytes came
  void take_runs(const QByteArray& bytes, const std::vector<OutstandingReplies::Run>& runs);
  void on_timeout();
  void failed(Transport* t, const QString& why);
  void lose(Transport* t);
  void shut_serial();
  void settle_port();
  void stop(Status why, const QString& description);
  void end_wait();
  void end_attempt(int16_t flag);

  QTimer timer;
  QElapsedTimer since;          // from the send, or from the start of a wait before one
  QElapsedTimer first_wait;     // from the transaction's first wait
  Transport* active = nullptr;  // transport of the wait under way; null when none waits
  Phase phase = Phase::idle;
  QEventLoop* loop = nullptr;
  int want = 0;
  bool check_all = false;
  int idle_ms = 0;              // network reply: the span without a byte that ends it
  int bound_ms = 0;             // ... and the whole wait at the most
  Status stopped = Status::ok;  // abort or a broken channel: no further attempts
  QString stop_error;

  QTimer over_timer;               // the next reply's time is over while no wait looks
  int transaction = 0;             // the one under way, counted from the start
  int reply_id = 0;                // the reply its waiting attempt sent for
  QByteArray got;                  // the bytes that attempt took
  bool got_exception = false;      // ... began with a whole exception reply
  std::function<qint64()> left_us;  // a wait before a send: how long until the line is clear
  qint64 drop_bound_us = 0;         // ... and the most it waits
  bool clear = false;               // ... it ended with the line clear
};

MeterLink::Impl::Impl(MeterLink& link) : q(link) {
  clock.start();
  for (QTimer* each : {&timer, &over_timer}) {
    each->setSingleShot(true);
    each->setTimerType(Qt::PreciseTimer);
  }
  QObject::connect(&timer, &QTimer::timeout, &q, [this] { on_timeout(); });
  QObject::connect(&over_timer, &QTimer::timeout, &q, [this] {
    if (active != &serial) on_arrived(&serial);  // what came is counted before the time is judged
    settle_port();
  });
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

// An open port set up otherwise is closed at once (another device, another rate); what is on
// its way over it then goes by its time alone.
QString MeterLink::Impl::ready_serial(int port, int baud) {
  const QString device = port >= 1 ? q.port_device(port) : QString();
  if (device.isEmpty()) return link_error::no_port;
  if (serial.is_open() && !serial.set_up_as(device, baud)) shut_serial();
  serial.configure(device, baud);
  return serial.prepare();
}

void MeterLink::Impl::shut_serial() {
  replies.by_time_only(serial.channel());
  open_for_replies = false;
  serial.close();
}

void MeterLink::Impl::close_serial() {
  open_for_replies = serial.is_open() && replies.clear_in(serial.channel(), now()) > 0;
  if (!open_for_replies) serial.close();
  settle_port();
}

// Bytes came or a reply's time is over while no transaction waits: a port left open only for
// the replies on their way closes once none is; the next time that is over is looked at then.
void MeterLink::Impl::settle_port() {
  if (open_for_replies && !q.waiting_ && replies.clear_in(serial.channel(), now()) == 0) {
    open_for_replies = false;
    serial.close();
  }
  const qint64 next = replies.next_over(now());
  if (next < 0) over_timer.stop();
  else over_timer.start(int(std::min<qint64>((next + 999) / 1000, INT32_MAX)));
}

// The channel failed outside a reply wait that takes it: a wait on it ends with its
// description; an open port that no wait uses is closed at once, so nothing polls a dead one.
void MeterLink::Impl::failed(Transport* t, const QString& why) {
  if (t == active) stop(Status::error, why);
  else lose(t);
}

void MeterLink::Impl::lose(Transport* t) {
  if (t->abandon()) replies.settle_all(t->channel());
  if (t == &serial) open_for_replies = false;
}

// What is left of the transaction's time over a paced channel: ten intervals from its first
// wait, retries and the wait for earlier replies included, so that a peer trickling bytes cannot
// hold the program. Otherwise there is no bound beyond each wait's own.
int MeterLink::Impl::budget(Transport* t, int interval) {
  if (!first_wait.isValid()) first_wait.start();
  if (!t->paced()) return INT32_MAX;
  return int(std::max<qint64>(0, qint64(kBoundFactor) * interval - first_wait.elapsed()));
}

// Drops what comes over t until `left` finds the line clear (true), or for `bound_us` at most.
bool MeterLink::Impl::drop_until(Transport* t, std::function<qint64()> left, qint64 bound_us) {
  left_us = std::move(left);
  drop_bound_us = bound_us;
  clear = false;
  arm(t, Phase::drop, 0);
  on_arrived(t);  // what is pending already
  if (phase == Phase::drop) recheck();
  if (phase == Phase::drop) wait();
  return clear;
}

// The RTU frame gap since the last byte seen on the device, within one interval: a stray byte
// is dropped, not taken as the start of the next reply.
bool MeterLink::Impl::quiet_line(Transport* t, int interval) {
  const qint64 gap = t->frame_gap_us();
  if (gap <= 0) return true;
  const QString channel = t->channel();
  return drop_until(t, [this, channel, gap] {
    const qint64 last = replies.last_byte(channel);
    return last < 0 ? 0 : last + gap - now();
  }, qint64(interval) * 1000);
}

void MeterLink::Impl::recheck() {
  const qint64 left = left_us();
  const qint64 spent = since.nsecsElapsed() / 1000;
  if (left <= 0 || spent >= drop_bound_us) {
    clear = left <= 0;
    end_wait();
    return;
  }
  timer.start(int(std::min<qint64>((std::min(left, drop_bound_us - spent) + 999) / 1000, INT32_MAX)));
}

// A paced reply's wait runs on while bytes come, within the transaction's bound.
void MeterLink::Impl::attempt(Transport* t, const QByteArray& request, int interval) {
  q.rx_len_ = t->paced() ? want : 0;
  q.rx_flag_ = rx_wait;
  got.clear();
  got_exception = false;
  idle_ms = interval;
  bound_ms = budget(t, interval);
  const int reply_wait = t->reply_wait(interval, int(request.size()), want);
  arm(t, Phase::reply, std::min(reply_wait, bound_ms));
  qCDebug(lc_frames).noquote() << "sent" << hex(request) << "want" << want << "bytes";
  const QString err = t->send(request);
  if (!err.isEmpty()) {
    stop(Status::error, err);
    return;
  }
  // Its time is one interval after this wait would have ended at its time-out.
  reply_id = replies.sent(t->channel(), transaction, want, now(), qint64(reply_wait + interval) * 1000, t->paced());
  if (q.rx_flag_ == rx_wait) wait();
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
  ++transaction;
  want = reply_len(request);
  check_all = p.check_all;
  open_for_replies = false;  // the port is this transaction's now
  first_wait.invalidate();
  stopped = Status::ok;
  stop_error.clear();
  const bool keeper_call = keeper && p.owner == keeper;
  const bool read = reads(request);
  keeping = keeper_call && read;

  SetResult r;
  for (int k = 0; k < attempts && !r.ok; ++k) {
    q.rx_buf_.clear();
    Transport* t = nullptr;
    const QString err = ready(t, keeper_call && !read);
    if (!err.isEmpty()) {
      r = {false, err, Status::error};
      break;
    }
    if (k == 0) {  // what earlier transactions' requests may still bring is not this one's
      const QString channel = t->channel();
      drop_until(t, [this, channel] { return replies.clear_in(channel, now()); },
                 qint64(budget(t, p.interval_ms)) * 1000);
    }
    if (stopped == Status::ok && budget(t, p.interval_ms) == 0) {
      // Past the bound nothing more is sent: earlier replies were still on their way, or the
      // attempts so far have used the time up.
      q.rx_flag_ = rx_none;
      r = {false, {}, Status::no_reply};
      break;
    }
    if (stopped == Status::ok) {
      if (quiet_line(t, p.interval_ms)) attempt(t, request, p.interval_ms);
      else if (stopped == Status::ok) q.rx_flag_ = rx_none;  // never quiet: nothing sent
    }
    if (stopped != Status::ok) {
      r = {false, stop_error, stopped};
      if (stopped == Status::error) lose(t);
      break;
    }
    r.ok = q.rx_flag_ == rx_ok;
    r.status = status_of(q.rx_flag_);
  }
  r.reply = q.rx_buf_;
  timer.stop();
  active = nullptr;
  phase = Phase::idle;
  q.rx_len_ = 0;
  q.waiting_ = false;
  if (!hold && (!keeping || close_after)) close_serial();
  else settle_port();
  keeping = false;
  close_after = false;
  emit q.transaction_finished();
  return r;
}

SetResult MeterLink::Impl::write(uint8_t hi, uint8_t lo, const ValBuf& val, const Profile& p) {
  const auto frame = wr_frame(q.com_set[0], hi, lo, val);
  if (!frame) return {false, link_error::overflow, Status::error};
  return run(*frame, 1, p);
}

// Every byte that comes is counted toward the replies on its way; those that are not the waiting
// attempt's are dropped.
bool MeterLink::Impl::on_arrived(Transport* t) {
  const QByteArray bytes = t->take();
  if (bytes.isEmpty()) return false;
  const auto runs = replies.arrived(t->channel(), bytes, now());
  if (t == active && phase == Phase::reply) {
    take_runs(bytes, runs);
    if (got.size() < want) {
      if (t->paced()) extend();
      return true;
    }
    q.rx_buf_ = got;
    q.rx_len_ = 0;
    const bool whole = t->takes_whole() || check_all;
    const QByteArrayView judged = whole ? QByteArrayView(got) : QByteArrayView(got).first(want);
    const bool good = reply_ok(judged);
    qCDebug(lc_frames).noquote() << "reply" << hex(got) << (good ? "good" : "bad");
    end_attempt(good ? rx_ok : rx_bad);
    return true;
  }
  qCDebug(lc_frames).noquote() << "dropped" << hex(bytes);
  if (t == active && phase == Phase::drop) recheck();
  else if (!q.waiting_) settle_port();
  return true;
}

// The attempt takes the bytes of its own transaction's replies (an earlier attempt's is the same
// request's) and what follows them unawaited; another transaction's are dropped. After a whole
// exception reply it takes nothing more.
void MeterLink::Impl::take_runs(const QByteArray& bytes, const std::vector<OutstandingReplies::Run>& runs) {
  qsizetype at = 0;
  for (const auto& run : runs) {
    const QByteArrayView part = QByteArrayView(bytes).sliced(at, run.length);
    at += run.length;
    if (got_exception || (run.transaction != transaction && run.transaction != OutstandingReplies::stray)) {
      qCDebug(lc_frames).noquote() << "dropped" << hex(part.toByteArray());
      continue;
    }
    got.append(part);
    if (got.size() < want && exception_reply(got)) {
      got.truncate(exception_reply_len);
      got_exception = true;
    }
  }
}

// Bytes that came before the time-out are counted first: a busy machine may take the timer
// before their signal.
void MeterLink::Impl::on_timeout() {
  Transport* t = active;
  if (!t) return;
  const bool came = on_arrived(t);  // they may end the wait, or run a paced one on
  if (active != t) return;
  if (phase == Phase::drop) {
    if (!came) recheck();
    return;
  }
  if (came && t->paced()) return;
  const bool took_part = active->part_is_bad() && !got.isEmpty();
  replies.timed_out(reply_id, took_part, now(), qint64(idle_ms) * 1000);
  if (took_part) {
    q.rx_buf_ = got;
    qCDebug(lc_frames).noquote() << "time-out, part of a reply" << hex(q.rx_buf_);
    end_attempt(rx_bad);
    return;
  }
  qCDebug(lc_frames).noquote() << "time-out, no reply";
  q.rx_len_ = 0;
  end_attempt(rx_none);
}

// No further attempts: the wait under way ends at once. A reply it waited for stays on its way.
void MeterLink::Impl::stop(Status why, const QString& description) {
  if (stopped != Status::ok) return;
  stopped = why;
  stop_error = description;
  qCDebug(lc_frames).noquote() << "stopped:" << description;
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
  if (hold) d_->open_for_replies = false;  // the port is the holder's now
  else if (!waiting_) d_->close_serial();
}

QString MeterLink::open_held_port() {
  if (waiting_) return link_error::busy;
  const QString err = d_->ready_serial(com_set[1], com_set[2]);
  d_->hold = err.isEmpty();
  if (d_->hold) d_->open_for_replies = false;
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
