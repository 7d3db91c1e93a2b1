#include "link/link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include "link/frames.h"
#include "link/net_transport.h"
#include "core/rounding.h"
#include "link/serial_transport.h"

namespace meter {

// One transaction's request, the length of its reply and how many attempts it may make.
struct Exchange {
  QByteArray frame;
  int want = 0;
  int attempts = 1;
};

class MeterLink::Impl {
 public:
  explicit Impl(MeterLink& link);
  SetResult run(const Exchange& x, const Profile& p);
  SetResult write(uint8_t hi, uint8_t lo, const ValBuf& val, const Profile& p);
  void abort();

  MeterLink& q;
  SerialTransport serial;
  NetTransport net;
  std::function<QString(int)> resolver;
  bool hold = false;
  QMetaObject::Connection owner_watch;

 private:
  QString ready(Transport*& t);
  int timeout_ms(int interval, int sent) const;
  void on_arrived(Transport* t);
  void on_timeout();
  void end_attempt(int16_t flag);

  QTimer timer;
  Transport* active = nullptr;  // transport of the attempt that waits; null when none waits
  QEventLoop* loop = nullptr;
  int want = 0;
  bool check_all = false;
  QString stop_error;           // abort or a broken channel: no further attempts
};

MeterLink::Impl::Impl(MeterLink& link) : q(link), net(link.socket_) {
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, &q, [this] { on_timeout(); });
  for (Transport* t : {static_cast<Transport*>(&serial), static_cast<Transport*>(&net)}) {
    QObject::connect(t, &Transport::arrived, &q, [this, t] { on_arrived(t); });
    QObject::connect(t, &Transport::line_error, &q, [this, t] {
      if (t == active) end_attempt(rx_bad);
    });
    QObject::connect(t, &Transport::lost, &q, [this, t](const QString& why) {
      if (t != active) return;
      stop_error = why;
      end_attempt(rx_none);
    });
  }
}

// The transport of this attempt, made ready to send: the serial port is set up from com_set.
QString MeterLink::Impl::ready(Transport*& t) {
  if (q.link_mode == LinkMode::network) {
    t = &net;
    return net.prepare();
  }
  t = &serial;
  const int n = q.com_set[1];
  const QString device = n >= 1 ? q.port_device(n) : QString();
  if (device.isEmpty()) return link_error::no_port;
  serial.configure(device, q.com_set[2]);
  return serial.prepare();
}

// A long block at a low baud rate takes longer than the window's interval: add its wire time.
// Over the network too: the meter's adapter still speaks to it at that baud rate.
int MeterLink::Impl::timeout_ms(int interval, int sent) const {
  if (q.com_set[2] <= 0) return interval;
  const int64_t bits = int64_t(sent + want) * 10;
  return interval + int((bits * 1000 + q.com_set[2] - 1) / q.com_set[2]);
}

SetResult MeterLink::Impl::run(const Exchange& x, const Profile& p) {
  if (q.waiting_ || (q.op_owner_ && p.owner && p.owner != q.op_owner_))
    return {false, link_error::busy};
  q.waiting_ = true;
  emit q.transaction_started();
  q.tx_buf_ = x.frame;
  want = x.want;
  check_all = p.check_all;
  stop_error.clear();

  SetResult r;
  for (int k = 0; k < x.attempts && !r.ok; ++k) {
    q.rx_buf_.clear();
    Transport* t = nullptr;
    QString err = ready(t);
    if (err.isEmpty()) {
      t->discard();
      q.rx_len_ = t == &net ? want : 0;
      q.rx_flag_ = rx_wait;
      active = t;
      timer.start(timeout_ms(p.interval_ms, int(x.frame.size())));
      err = t->send(x.frame);
    }
    if (err.isEmpty() && q.rx_flag_ == rx_wait) {
      QEventLoop wait;
      loop = &wait;
      wait.exec();
      loop = nullptr;
    }
    if (err.isEmpty()) err = stop_error;
    if (!err.isEmpty()) {
      r.error = err;
      if (q.rx_flag_ == rx_wait) q.rx_flag_ = rx_none;
      if (t == &serial) serial.close();
      break;
    }
    r.ok = q.rx_flag_ == rx_ok;
  }
  timer.stop();
  active = nullptr;
  q.rx_len_ = 0;
  if (!hold) serial.close();
  q.waiting_ = false;
  emit q.transaction_finished();
  return r;
}

SetResult MeterLink::Impl::write(uint8_t hi, uint8_t lo, const ValBuf& val, const Profile& p) {
  const auto frame = wr_frame(q.com_set[0], hi, lo, val);
  if (!frame) return {false, link_error::overflow};
  return run({*frame, wr_reply_len, 1}, p);
}

void MeterLink::Impl::on_arrived(Transport* t) {
  if (t != active) {  // nothing waits on this channel: the bytes are stale
    t->discard();
    return;
  }
  if (t->available() < want) return;
  const QByteArray bytes = t->take();
  q.rx_buf_ = bytes;
  q.rx_len_ = 0;
  // Serial: what came beyond the threshold is part of the reply. Network: only the
  // expected length is judged, unless the window checks every byte taken.
  const bool whole = t == &serial || check_all;
  const QByteArrayView judged = whole ? QByteArrayView(bytes) : QByteArrayView(bytes).first(want);
  end_attempt(reply_ok(judged) ? rx_ok : rx_bad);
}

void MeterLink::Impl::on_timeout() {
  if (!active) return;
  if (active == &serial && serial.available() > 0) {
    q.rx_buf_ = serial.take();
    end_attempt(rx_bad);
    return;
  }
  q.rx_len_ = 0;
  end_attempt(rx_none);
}

void MeterLink::Impl::end_attempt(int16_t flag) {
  q.rx_flag_ = flag;
  timer.stop();
  active = nullptr;
  if (loop) loop->quit();
}

void MeterLink::Impl::abort() {
  if (!active) return;
  stop_error = link_error::aborted;
  end_attempt(rx_none);
}

MeterLink& MeterLink::instance() {
  static MeterLink* link = new MeterLink(QCoreApplication::instance());
  return *link;
}

MeterLink::MeterLink(QObject* parent) : QObject(parent) {
  socket_ = new QTcpSocket(this);
  d_ = new Impl(*this);
}

MeterLink::~MeterLink() { delete d_; }

void MeterLink::set_port_resolver(std::function<QString(int)> resolver) { d_->resolver = std::move(resolver); }

QString MeterLink::port_device(int n) const { return d_->resolver ? d_->resolver(n) : QString(); }

QString MeterLink::settings_string() const { return QString::number(com_set[2]) + ",n,8,1"; }

QString MeterLink::wire_settings() const { return d_->serial.wire_settings(); }

bool MeterLink::port_open() const { return d_->serial.is_open(); }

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
  const SetResult s = d_->run({*frame, rd_reply_len(cnt), 3}, p);
  if (!s.ok) {
    r.error = s.error;
    return r;
  }
  const int n = wide ? cnt / 2 : cnt;
  std::vector<double> v;
  v.reserve(n);
  for (int k = 0; k < n; ++k) {
    std::optional<double> x;
    if (tp == tp_int16) {
      if (const auto i = get_int(rx_buf_, k, 3)) x = *i;
    } else if (tp == tp_int32) {
      if (const auto l = get_long(rx_buf_, k, 3)) x = *l;
    } else if (const auto f = get_float(rx_buf_, k, 3)) {
      x = *f;
    }
    if (!x) return r;  // a reply too short to decode is a failed read
    v.push_back(*x);
  }
  r.ok = true;
  r.v = std::move(v);
  return r;
}

SetResult MeterLink::TX2(int slave, int32_t start, int cnt, const Profile& p) {
  if (start < 0) start += 65536;
  if (cnt < 1) return {false, link_error::bad_argument};
  const auto frame = rd_frame(slave, start, cnt);
  if (!frame) return {false, link_error::overflow};
  return d_->run({*frame, rd_reply_len(cnt), 3}, p);
}

SetResult MeterLink::TX_set(int16_t kind, uint8_t hi, uint8_t lo, double v, const Profile& p) {
  if (kind != 1) return d_->write(hi, lo, put_float(float(v)), p);
  const auto n = round32(v);
  if (!n) return {false, link_error::overflow};
  return d_->write(hi, lo, put_long(*n), p);
}

SetResult MeterLink::lock_set(int64_t pg, const Profile& p) {
  // Page words are 32-bit patterns: 80000000 hex may come as 2147483648 or as INT32_MIN.
  if (pg < INT32_MIN || pg > int64_t(UINT32_MAX)) return {false, link_error::overflow};
  return d_->write(0, 0, put_long(int32_t(uint32_t(pg))), p);
}

SetResult MeterLink::write_frame(const QByteArray& frame, int want, const Profile& p) {
  if (frame.isEmpty() || want < 1) return {false, link_error::bad_argument};
  return d_->run({frame, want, 1}, p);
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
  });
  return true;
}

void MeterLink::end_operation(QObject* owner) {
  if (!owner || owner != op_owner_) return;
  if (--op_depth_ > 0) return;
  op_owner_ = nullptr;
  op_depth_ = 0;
  disconnect(d_->owner_watch);
}

void MeterLink::set_hold_port(bool hold) {
  d_->hold = hold;
  if (!hold && !waiting_) d_->serial.close();
}

}  // namespace meter
