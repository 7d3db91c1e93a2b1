#pragma once
// SIGTERM as a Qt signal: the handler only writes to a socket pair, a notifier does the rest.
#include <QObject>

class QSocketNotifier;

namespace meter {

class TermSignal : public QObject {
  Q_OBJECT
 public:
  explicit TermSignal(QObject* parent = nullptr);
  ~TermSignal() override;

 signals:
  void received();

 private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace meter
