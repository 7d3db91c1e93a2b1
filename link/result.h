#pragma once
// What a transaction came to: callers branch on the status and show the description.
#include <QByteArray>
#include <QString>
#include <vector>

namespace meter {

enum class Status {
  ok,
  bad_reply,  // a reply came, but its CRC or length was wrong
  no_reply,   // nothing complete came by the time-out
  busy,       // refused: another transaction or another window's operation runs
  aborted,    // the wait was abandoned (program exit)
  error,      // could not be carried out: port missing or busy, socket not connected, bad argument
};

// Result of a read: `v` holds the values (16/32-bit integers exactly), or `tx_fail`
// ({0}, ok false). `error` describes the failure for the statuses busy, aborted and error.
// `reply` holds the bytes the last attempt took (the whole reply when ok).
struct TxResult {
  bool ok = false;
  std::vector<double> v{0.0};
  QString error;
  Status status = Status::error;
  QByteArray reply;
  int upper() const { return int(v.size()) - 1; }
};

// Result of a write or a block read, with its reply as in TxResult.
struct SetResult {
  bool ok = false;
  QString error;
  Status status = Status::error;
  QByteArray reply;
  explicit operator bool() const { return ok; }
};

// A window's fixed failure text; when the transaction could not be carried out, its
// description follows on a second line, so the user sees that the port or the connection is
// at fault and not the meter.
QString fail_text(const QString& fixed, Status status, const QString& description);
inline QString fail_text(const QString& fixed, const TxResult& r) { return fail_text(fixed, r.status, r.error); }
inline QString fail_text(const QString& fixed, const SetResult& r) { return fail_text(fixed, r.status, r.error); }

}  // namespace meter
