#pragma once
// The data-record window: the record fetch into the record list, the detail panel and the
// record chart, the recording commands and the export. Its jobs live in separate files: the
// form and its closing (frm_data.cpp), the fetch (frm_data_fetch.cpp), the list, panel and
// chart (frm_data_view.cpp), the export and the recording buttons (frm_data_commands.cpp).
#include <array>
#include <map>
#include <vector>

#include "records/rec_model.h"
#include "widgets/meter_window.h"
#include "widgets/one_window.h"

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace meter {

class CurtButton;
class F1Book;
class Pego;

class frm_data : public MeterWindow, public OneWindow<frm_data> {
  Q_OBJECT
 public:
  const RecordsInfo& info() const { return model().records; }
  const RecModel& rec() const { return info().layout(); }

  // Controls, named and indexed as in the window design (unused indexes stay null).
  Pego* Pego1 = nullptr;
  QPushButton* Command4 = nullptr;
  QFrame* Frame2 = nullptr;
  std::vector<QCheckBox*> Check2;
  std::vector<QFrame*> Shape1;
  std::map<int, QLabel*> Label3;
  std::array<QPushButton*, 3> Command3{};  // null where the model has no recording buttons
  QProgressBar* ProgressBar2 = nullptr;    // named after the model's control
  std::array<QPushButton*, 4> Command1{};
  CurtButton* Command2 = nullptr;
  F1Book* F1Book1 = nullptr;  // record list
  F1Book* F1Book2 = nullptr;  // detail panel

  // True while a record fetch may go on. The window's reads leave it alone: a failed read is
  // the fetch's to answer.
  bool run_flag = false;
  QString op_title;

  void Form_Load();
  void chart_init();
  void re_chart();
  bool jl_call();  // one record fetch; runs inside an operation of this window
  void rec_xls();

  void Command1_Click(int index);
  void Command3_Click(int index);
  void Command2_Click();
  void Command4_Click();
  void Check2_Click(int index);
  void F1Book1_Click(int32_t row, int32_t col);
  void Pego1_MouseMove();
  void Pego1_Click();

 protected:
  // "返回主界面" during a fetch stops it; the window goes once the fetch has returned.
  BusyClose busy_close() const override { return BusyClose::abort_wait; }
  void closeEvent(QCloseEvent* ev) override;

 private:
  friend class OneWindow<frm_data>;
  explicit frm_data(const Model& model);

  void build_chart_side();
  void build_lists();
  void wire();
  void fetch_button();
  bool fetch_end(bool success, int32_t n, double seconds);
  void hold_port(bool hold);  // the fetch's hold on the serial port; released, the port closes
  void export_failed(const QString& description);
  bool holds_port_ = false;
  bool fetching_ = false;  // a record fetch of this window is under way
  // The shown curves from the boxes; with none ticked, box `fallback` is ticked again.
  void shown_from_boxes(int fallback);
  int32_t readout(int bound);  // the point under the pointer, -1 outside 1..bound
};

}  // namespace meter
