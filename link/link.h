#pragma once
// The one Modbus RTU master of the process: a transaction (attempts, wait,
// time-out, reply state) over the serial port or the TCP socket.
#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "link/frames.h"
#include "link/result.h"

namespace meter {

// Reply state `rx_flag`.
enum : int16_t { rx_wait = 0, rx_ok = 1, rx_bad = 2, rx_none = 3 };

enum class LinkMode { serial, network };

// What the connection panel set the link up with.
struct LinkSetup {
  int slave = 1;
  int port = 0;  // serial port number
  int baud = 9600;
  LinkMode mode = LinkMode::serial;
};

// Descriptions of the link's own errors (the ports' and sockets' come as the platform gives them).
namespace link_error {
inline const QString busy = QStringLiteral("通讯忙");
inline const QString no_port = QStringLiteral("无效的端口号");
inline const QString overflow = QStringLiteral("溢出");
inline const QString bad_argument = QStringLiteral("无效的参数");
inline const QString aborted = QStringLiteral("通讯已中止");
}  // namespace link_error

// What a window's copy of the transaction routines differs in.
struct Profile {
  int interval_ms = 1000;   // reply time-out: serial before the wire time, network after the last byte
  bool check_all = false;   // network: judge every byte taken, not only the expected length
  QObject* owner = nullptr; // caller's window: refused while another window's operation runs
};

class MeterLink : public QObject {
  Q_OBJECT
 public:
  static MeterLink& instance();
  ~MeterLink() override;

  // `com_set`: 0 slave address, 1 serial port number, 2 baud rate, 3..5 kept for the settings file.
  std::array<int32_t, 6> com_set{1, 0, 9600, 0, 0, 0};
  LinkMode link_mode = LinkMode::serial;
  LinkSetup setup() const { return {com_set[0], com_set[1], com_set[2], link_mode}; }

  // Device path of serial port number n (from the port list); empty when unknown.
  void set_port_resolver(std::function<QString(int)> resolver);
  QString port_device(int n) const;
  QString settings_string() const;  // baud rate followed by ",n,8,1"
  // What the serial port was last set to, read back from the port ("4800,n,8,1").
  QString wire_settings() const;
  bool port_open() const;
  int port_opens() const;  // times the serial port was opened since the start

  // The TCP connection of the network link. The outcome of a connect comes as net_connected()
  // or net_failed(); the link's own close (net_disconnect) is not reported.
  void net_connect(const QString& host, quint16 port);
  void net_disconnect();
  QAbstractSocket::SocketState net_state() const;

  // Transactions: reads make up to 3 attempts, writes one; each result holds its reply. Each returns only when its exchange
  // has ended; a call while another transaction waits fails at once with Status::busy.
  // Serial: an attempt times out after the profile's interval plus the wire time of request
  // and reply at the baud rate the port runs at (the keeper's reads: its set-up). Network:
  // after the interval without a byte; the whole transaction, retries included, ends at most
  // ten intervals after its first wait began.
  // Every request sent leaves its reply on its way over its channel (the serial device, the
  // network peer) until it has come whole, a whole exception reply has come, its attempt timed
  // out with part of it come, or its time is over (one interval after its attempt's wait would
  // have ended at its time-out). Bytes count toward the oldest first; an attempt takes those of
  // its own transaction's requests, and another's are dropped. Before its first request a
  // transaction drops what comes until nothing of an earlier one is on its way (network: within
  // its bound, else no reply, nothing sent); on the serial link every request waits for the
  // line to be quiet for the frame gap (within one interval, else that attempt had no reply).
  // The serial port stays open while a reply is on its way over it; a transaction on another
  // device or at another rate closes it, and what was on its way then goes by its time alone.
  // A port error that no reply wait takes closes the port: the next transaction opens it afresh.
  // Read cnt registers from addr (1..255; even for 32-bit types).
  TxResult TX(int32_t addr, uint8_t tp, int cnt, const Profile& p = Profile{});
  // Block read of cnt registers (up to 1680) from start (negative: +65536).
  SetResult TX2(int slave, int32_t start, int cnt, const Profile& p = Profile{});
  // Write one 32-bit value into two registers: kind 1 as integer (half to even), else as float.
  SetResult TX_set(int16_t kind, uint8_t hi, uint8_t lo, double v, const Profile& p = Profile{});
  SetResult lock_set(int64_t pg, const Profile& p = Profile{});
  // An already-built request (CRC included) of a read or a write, in up to `attempts`
  // attempts; the length of its reply follows from the request (`reply_len`).
  SetResult transact(const QByteArray& request, int attempts, const Profile& p = Profile{});

  int16_t rx_flag() const { return rx_flag_; }
  int32_t rx_len() const { return rx_len_; }
  const QByteArray& rx_buf() const { return rx_buf_; }
  const QByteArray& tx_buf() const { return tx_buf_; }
  bool in_transaction() const { return waiting_; }

  // Ends the running transaction at once, in a wait or between two (program exit); it fails.
  void abort();

  // Operation guard: one window's operation at a time; ticks and other windows are refused.
  // The owner may nest its own begins; each begin that succeeded needs its end.
  bool begin_operation(QObject* owner);
  void end_operation(QObject* owner);
  bool operation_running() const { return op_owner_ != nullptr; }
  QObject* operation_owner() const { return op_owner_; }

  // Keep the serial port open across the transactions of an operation (korvin main window);
  // releasing the hold closes the port.
  void set_hold_port(bool hold);
  // Opens the serial port of com_set, in either link mode, and holds it (the settings window's
  // runs; a port open so set up is taken as it stands); an error description, or empty when it
  // is open.
  QString open_held_port();

  // The window whose serial port stays open through its operations (korvin main window; null:
  // none). Its reads open the port, when it is closed, with the set-up the window's port holds
  // and leave it open, after a failed read too; its writes set that set-up from com_set, as
  // every write sets the port up, and close the port. Other windows' transactions set the port
  // up from com_set each time and leave the keeper's set-up alone.
  void set_port_keeper(QObject* window);
  // The keeper's set-up afresh from com_set; the port is closed.
  void set_up_kept_port();
  // Closes the keeper's port: at the end of the transaction when one waits; a port that
  // another window's operation holds is left to it.
  void close_kept_port();

 signals:
  void transaction_started();  // tx_buf() holds its request
  void transaction_finished();
  void operation_finished();  // the link is free of the window's operation
  void net_connected();
  void net_closed();  // by the meter side
  // The connection could not be made or broke; it is closed again.
  void net_failed(QAbstractSocket::SocketError kind, const QString& description);

 private:
  explicit MeterLink(QObject* parent = nullptr);
  class Impl;
  friend class Impl;
  Impl* d_ = nullptr;
  int16_t rx_flag_ = rx_none;
  int32_t rx_len_ = 0;
  QByteArray rx_buf_;
  QByteArray tx_buf_;
  bool waiting_ = false;
  QObject* op_owner_ = nullptr;
  int op_depth_ = 0;
};

// RAII form of the operation guard.
class Operation {
 public:
  explicit Operation(QObject* owner) : owner_(owner), ok_(MeterLink::instance().begin_operation(owner)) {}
  ~Operation() { if (ok_) MeterLink::instance().end_operation(owner_); }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  explicit operator bool() const { return ok_; }
 private:
  QObject* owner_;
  bool ok_;
};

}  // namespace meter
