#pragma once
// What a transaction needs from the channel to the meter: the link runs the attempts,
// the wait and the time-out; a transport only moves bytes.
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
  // Drops whatever input is pending.
  virtual void discard() = 0;
  // Sends the frame; an error description, or empty.
  virtual QString send(const QByteArray& frame) = 0;
  virtual qint64 available() const = 0;
  // All pending input.
  virtual QByteArray take() = 0;

 signals:
  void arrived();                        // more input is pending
  void line_error();                     // input spoiled on the line: the reply is bad
  void lost(const QString& description); // the channel broke during use
};

}  // namespace meter
