#pragma once
// The meter settings window; shown modal from the main window.
#include <QString>
#include <variant>

#include "widgets/meter_window.h"
#include "widgets/one_window.h"

namespace meter {

// One value of the settings window's read: a `tp_int32` read gives its integer, a `tp_float`
// read the single as text "#########0.0#"; a failed read gives the integer 0.
struct QtValue {
  std::variant<int32_t, QString> v{int32_t{0}};
  bool ok = false;
  QString error;  // a failure that was not a plain bad or missing reply

  bool is_text() const { return std::holds_alternative<QString>(v); }
  QString text() const { return is_text() ? std::get<QString>(v) : QString::number(std::get<int32_t>(v)); }
};

class frm_qt : public MeterWindow, public OneWindow<frm_qt> {
  Q_OBJECT
 public:
  // Failed transactions of the current read or write run; -1 once the user chose to stop,
  // after which the run writes nothing more. The run's button sets it to 0.
  int16_t err_count = 0;

  // Two registers at addr as tp_int32 or tp_float; a failure counts in err_count.
  QtValue TX(int32_t addr, uint8_t tp);
  // Before each write while err_count stands at 5, 11, 17... the user is asked whether to go on.
  SetResult TX_set(int16_t kind, uint8_t hi, uint8_t lo, double v) override;

 private:
  friend class OneWindow<frm_qt>;
  explicit frm_qt(const Model& model);
};

}  // namespace meter
