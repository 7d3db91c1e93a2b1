#pragma once
// `Label3`: the alarm table's captions and lines, under the controls of its rows.
#include <QStringList>
#include <QWidget>

#include "settings/settings_info.h"

namespace meter {

class AlarmTableLabel : public QWidget {
  Q_OBJECT
 public:
  // rows: the captions of the alarm rows, one line each under the heading line.
  AlarmTableLabel(const AlarmTable& table, const QStringList& rows, QWidget* parent);

  // Column c (0 to 3) of line k (0 the heading), in the table's own pixels.
  QRect cell(int k, int c) const;

 protected:
  void paintEvent(QPaintEvent* ev) override;

 private:
  AlarmTable table_;
  QStringList rows_;
};

}  // namespace meter
