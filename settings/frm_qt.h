#pragma once
// The meter settings window: identity texts, alarm rows and parameter rows read from the meter,
// the selected rows written back. Rows are built from the program's settings map; shown modal
// from the main window.
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "settings/setting_value.h"
#include "settings/settings_info.h"
#include "widgets/meter_window.h"
#include "widgets/one_window.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace meter {

class AlarmTableLabel;
class CurtButton;
class EnableBox;
class LimitBox;
class ValueBox;

// One value of the settings window's read: a `tp_int32` read gives its integer, a `tp_float`
// read the single as text "#########0.0#"; a failed read gives the integer 0.
struct QtValue {
  std::variant<int32_t, QString> v{int32_t{0}};
  bool ok = false;
  QString error;  // a failure that was not a plain bad or missing reply
  Words words;    // the two registers as they came

  bool is_text() const { return std::holds_alternative<QString>(v); }
  QString text() const { return is_text() ? std::get<QString>(v) : QString::number(std::get<int32_t>(v)); }
};

class frm_qt : public MeterWindow, public OneWindow<frm_qt> {
  Q_OBJECT
 public:
  // The program's settings window: its own subclass where the model makes one.
  static frm_qt& load(const Model& model);

  // Failed transactions of the current read or write run; -1 once the user chose to stop,
  // after which the run writes nothing more. The run's button sets it to 0.
  int16_t err_count = 0;

  // The base window's transaction stays callable beside the window's own value read.
  using MeterWindow::TX;
  // Two registers at addr as tp_int32 or tp_float; a failure counts in err_count.
  virtual QtValue TX(int32_t addr, uint8_t tp);
  // v in the form the program's rule gives the kind (the map's `WriteRules::of_kind`), sent
  // through the window's request. Before each write while err_count stands at 5, 11, 17... the
  // user is asked whether to go on. A v that cannot travel fails with a description, unsent.
  SetResult TX_set(int16_t kind, uint8_t hi, uint8_t lo, double v) override;
  // The six characters at addr, one attempt; "  " when they cannot be read. Not counted.
  QString para_call(uint8_t addr);

  // "召测" (0) and "设置" (1): one operation each, the serial port held open around it.
  void CurtButton1_Click(int index);
  // Each returns the description of the error that ended the run early, or empty.
  QString yb_call();
  QString yb_sz();
  void Option1_Click();
  void CurtButton2_Click();

  const SettingsMap& map() const { return map_; }

  std::array<CurtButton*, 2> CurtButton1{};
  CurtButton* CurtButton2 = nullptr;
  std::array<QRadioButton*, 3> Option1{};
  QGroupBox* Frame1 = nullptr;
  QGroupBox* Frame2 = nullptr;
  // Indexed by row as in the map; null where the map has no such row.
  std::vector<QCheckBox*> Check2;
  std::vector<EnableBox*> Check1;
  std::vector<LimitBox*> Text1;  // upper limit of alarm row i at i, lower limit at 32 + i
  std::vector<ValueBox*> Combo2;  // value box of parameter row i at i - 11
  std::vector<QLabel*> Label2;    // (1) the status line; captions of parameter row i at i - 10
  std::array<QLabel*, 2> Label1{};  // the title and its shadow, where the form has one
  AlarmTableLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;  // the identity line

 protected:
  // The steps in which a meter's settings differ: how a row is read, what a row writes, the
  // request that carries a write.
  virtual BoxRead read_row(const ParamRow& row);
  virtual RowWrites row_writes(const ParamRow& row, const BoxState& box);
  virtual std::optional<QByteArray> request(const ValueWrite& w) const;
  // Rows beyond the map's parameter rows, read and written after them; the write's returns the
  // description of an error that ends the run, or empty.
  virtual void read_more() {}
  virtual QString write_more() { return {}; }

  explicit frm_qt(const Model& model);
  // Sends the writes of one row, each under the question and count of TX_set; the description
  // of an error that ends the run, or empty. A row that cannot travel ends the run unless the
  // user has chosen to stop.
  QString send(const RowWrites& w);

 private:
  friend class OneWindow<frm_qt>;
  void Form_Load();

  void build_title(const TwRect& at);
  void build_buttons(const SettingsForm& form);
  void build_alarm_rows(const SettingsForm& form);
  void build_param_rows(const SettingsForm& form);
  void start_state();

  SetResult guarded(const std::function<SetResult()>& send);
  SetResult transmit(const ValueWrite& w);  // unguarded
  void status(const QString& text);
  QString read_end(int unshown) const;  // the read's closing text

  const SettingsMap& map_;
};

}  // namespace meter
