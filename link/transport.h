#pragma once
// What a transaction needs from the channel to the meter: the link runs the attempts,
// the wait and the time-out; a transport moves bytes and says how an exchange over it is
// timed and judged, so the link never asks which channel it has.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace meter {

class Transport : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Makes the channel ready to send; an error description, or empty.
  virtual QString prepare() = 0;
  // What the replies on their way are kept by: the same device or peer behind it is the same
  // channel, whatever connection or port object reaches it.
  virtual QString channel() const = 0;
  // Sends the frame; an error description, or empty.
  virtual QString send(const QByteArray& frame) = 0;
  virtual qint64 available() const = 0;
  // All pending input.
  virtual QByteArray take() = 0;

  // The wait for a reply of `reply` bytes to a request of `request` bytes, from the send.
  virtual int reply_wait(int interval_ms, int request, int reply) const = 0;
  // The peer paces its reply at a rate we do not know: bytes that come start the wait again,
  // the whole transaction ends at most ten intervals after its first wait began, and `rx_len`
  // shows the length awaited.
  virtual bool paced() const = 0;
  // How long the line has been quiet before a request goes out (the frame gap), in microseconds.
  virtual int frame_gap_us() const = 0;
  // All input taken is the reply and judged whole; else only its expected length is, unless
  // the window checks every byte.
  virtual bool takes_whole() const = 0;
  // Part of a reply pending at the time-out is a bad reply; else the attempt had none.
  virtual bool part_is_bad() const = 0;
  // The channel failed (it broke, a send failed): nothing is to come over it. True when the
  // replies on their way over it are lost with it; false when the peer may still bring them.
  virtual bool abandon() = 0;

 signals:
  void arrived();                        // more input is pending
  // Input spoiled on the line: a reply awaited is bad. Outside a reply wait the port is
  // failing: it is closed, as on `lost`.
  void line_error(const QString& description);
  void lost(const QString& description); // the channel broke
};

}  // namespace meter
