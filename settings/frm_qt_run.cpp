// The settings window's runs: "召测" reads everything into the window, "设置" writes the
// selected rows; each one operation with the serial port held open around it.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QStringList>

#include "settings/frm_qt.h"
#include "settings/value_boxes.h"
#include "widgets/curt_button.h"
#include "widgets/dialogs/msg_seam.h"

namespace meter {

namespace {

constexpr int kLowerLimit = 32;

QString read_count(int n) { return QStringLiteral("召测：已处理 %1条参数！").arg(n); }
QString write_count(int n) { return QStringLiteral("设置：已处理 %1条参数！").arg(n); }

bool checked(const QCheckBox* box) { return box && box->isChecked(); }

}  // namespace

// The serial port is held open around the run in either link mode; a port that cannot be opened
// ends the run before anything is sent, with the port's own description.
void frm_qt::CurtButton1_Click(int index) {
  if (!take_press(CurtButton1[size_t(index)], [this, index] { CurtButton1_Click(index); }, true)) return;
  run_operation([&] {
    QString error = open_held_port();
    if (error.isEmpty()) {
      err_count = 0;
      error = index == 0 ? yb_call() : yb_sz();
    }
    set_hold_port(false);
    if (!error.isEmpty()) msg_ok(this, error);
  });
}

void frm_qt::status(const QString& text) {
  Label2[1]->setText(text);
  Label2[1]->show();
}

BoxRead frm_qt::read_row(const ParamRow& row) { return read_param(row, TX(row.reg, read_type(row.kind)).words); }

QString frm_qt::yb_call() {
  const SetResult page = TX_set(1, 0, 0, 0);
  if (!page) {
    msg_ok(this, fail_text(QStringLiteral("锁定0页数据失败！"), page));
    return {};
  }
  std::array<QString, 11> ids;
  for (size_t k = 0; k < ids.size(); ++k) ids[k] = para_call(uint8_t(id_blocks()[k].reg));
  Label4->setText(id_line(ids));

  status(QStringLiteral("召测:"));
  err_count = 0;
  int n = 0;
  int unshown = 0;  // values read that their boxes cannot show
  for (const AlarmRow& a : map_.alarms) {
    const BoxRead enable = read_enable(TX(a.reg, tp_int32).words);
    if (!Check1[a.row]->take(enable)) {
      if (map_.refusal_ends_read) return refusal_text(a.caption + QStringLiteral("使能"), enable.value);
      unshown += enable.read.has_value();
    }
    Text1[a.row]->take(read_limit(TX(a.reg + 2, tp_float).words));
    Text1[kLowerLimit + a.row]->take(read_limit(TX(a.reg + 4, tp_float).words));
    status(read_count(++n));
    QCoreApplication::processEvents();
  }
  for (const ParamRow& p : map_.params) {
    if (map_.reads(p.kind)) {
      const BoxRead r = read_row(p);
      if (!Combo2[p.row - 11]->take(r)) {
        if (map_.refusal_ends_read) return refusal_text(row_label(p.caption), r.value);
        unshown += r.read.has_value();
      }
    }
    status(read_count(++n));
  }
  read_more();
  msg_ok(this, read_end(unshown));
  Label2[1]->hide();
  return {};
}

// Values that no box can show are no failure: their count has a line of its own.
QString frm_qt::read_end(int unshown) const {
  if (err_count == 0 && unshown == 0) return QStringLiteral("成功!");
  QStringList lines;
  if (err_count != 0) lines << QStringLiteral("召测参数：%1个参数失败!").arg(err_count);
  if (unshown > 0) lines << QStringLiteral("召测参数：%1个参数无法显示!").arg(unshown);
  return lines.join(u'\n');
}

RowWrites frm_qt::row_writes(const ParamRow& row, const BoxState& box) { return param_writes(map_.rules, row, box); }

// A row that cannot travel sends nothing; a write that could not be carried out ends the run.
// The question and a stop the user chose come first, as before any write.
QString frm_qt::send(const RowWrites& w) {
  if (!w.ok()) return guarded([&] { return SetResult{false, w.error, Status::error}; }).error;
  for (const ValueWrite& v : w.writes) {
    const SetResult r = guarded([&] { return transmit(v); });
    if (!r.ok && !r.error.isEmpty()) return r.error;
  }
  return {};
}

// The selection and the values are taken as the write reaches each row: the window stays live.
QString frm_qt::yb_sz() {
  status(QStringLiteral("设置:"));
  err_count = 0;
  int n = 0;
  for (const AlarmRow& a : map_.alarms) {
    if (checked(Check2[a.row])) {
      const RowWrites w = alarm_writes(map_.rules, a, Check1[a.row]->state(), Text1[a.row]->state(),
                                       Text1[kLowerLimit + a.row]->state(), Check1[a.row]->kept());
      if (const QString error = send(w); !error.isEmpty()) return error;
      ++n;
    }
    status(write_count(n));
    QCoreApplication::processEvents();
  }
  for (const ParamRow& p : map_.params) {
    if (checked(Check2[p.row])) {
      if (const QString error = send(row_writes(p, Combo2[p.row - 11]->state())); !error.isEmpty()) return error;
      ++n;
    }
    status(write_count(n));
  }
  if (const QString error = write_more(); !error.isEmpty()) return error;
  msg_ok(this, err_count == 0 ? QStringLiteral("成功!") : QStringLiteral("设置参数：%1个参数失败!").arg(err_count));
  Label2[1]->hide();
  return {};
}

}  // namespace meter
