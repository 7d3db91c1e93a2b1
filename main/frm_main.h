#pragma once
// The main window: connection panel, readings grid, reading log, trend chart and the control
// column. Its jobs live in separate files: layout (frm_main.cpp), connection panel
// (frm_main_panel.cpp), settings workbook and load (frm_main_settings.cpp), trend-chart set-up
// (frm_main_chart.cpp), unload and shutdown (frm_main_shutdown.cpp), live reading, log and chart
// controls (frm_main_reading.cpp), the buttons of the control column (frm_main_commands.cpp).
#include <QAbstractSocket>
#include <QDateTime>
#include <array>
#include <map>
#include <vector>

#include "widgets/meter_window.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace meter {

class CurtButton;
class F1Book;
class Pego;

// Where a program's live reading runs in another order than the shared one.
struct ReadingOrder {
  bool status_each = true;     // the in-progress text at each reading, else the page check shows it
  bool advance_first = false;  // `log_row` advances before the blocks, whatever they come to, else at
                               // the first block read, so a failed first block leaves no empty row
  bool stamp_each = false;     // each row the time it is written, the trend label the time after the
                               // blocks, else one clock reading for all of them
  bool defer_clear = false;    // "清除" during a reading waits for its end
};

class frm_main : public MeterWindow {
  Q_OBJECT
 public:
  explicit frm_main(const Model& model, QWidget* parent = nullptr);
  ~frm_main() override;

  const MainInfo& info() const { return model().main; }

  // Controls, named and indexed as in the window design (unused indexes stay null).
  std::array<QWidget*, 3> Picture1{};
  std::array<QRadioButton*, 2> Option1{};
  std::array<QComboBox*, 3> Combo1{};
  std::map<int, QLabel*> Label1;
  std::map<int, QLabel*> Label2;
  std::array<QLineEdit*, 2> Text2{};
  CurtButton* btnconect = nullptr;
  CurtButton* CurtButton2 = nullptr;
  std::array<F1Book*, 3> F1Book1{};
  std::array<QPushButton*, 11> Command1{};
  Pego* Pego1 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QFrame* Frame2 = nullptr;    // the point box or the frame of the curve boxes; null without either
  QLabel* Label3 = nullptr;
  QLineEdit* Text1 = nullptr;
  std::vector<QCheckBox*> Check2;
  QPushButton* Command4 = nullptr;
  QCheckBox* Check1 = nullptr;
  QLineEdit* Text3 = nullptr;
  QTimer* Timer2 = nullptr;  // patrol
  QTimer* Timer3 = nullptr;  // network keep-alive; null where the model has none

  int32_t log_row = 1;    // last row written to the reading log, 1 when empty
  int32_t sel_point = 0;  // chart point last picked with the pointer
  QString op_title;

  // Start-up and exit.
  void Form_Load();
  static bool gbl_GetFontRes();
  void chart_init();
  void Form_QueryUnload();  // runs once, abandoning a wait of this window; later calls do nothing
  // Unloads the loaded windows, the last loaded first, up to the first that stays loaded.
  void Shutdown(bool force);
  // "退出", the end of the desktop session, SIGTERM: abandons a wait, unloads, ends the run.
  void end_program();
  bool unloading() const { return closing(); }

  // Connection panel.
  void Combo1_Click(int index);
  void Combo1_Validate(int index);
  void Option1_Click(int index);
  void btnconect_Click();
  void Winsock1_Connect();
  void Winsock1_Close();
  void Winsock1_Error(QAbstractSocket::SocketError error, const QString& description);
  void Timer3_Timer();

  void Form_Resize();
  static int grid_zoom(int height_twips, int divisor);

  // Live reading, reading log and trend chart.
  void pt_call();  // one reading of the live blocks; runs inside an operation of this window
  void hold_views(bool hold);
  void Timer2_Timer();     // patrol tick: skipped while the link is busy
  void Check2_Click(int index);
  void Text1_Change();
  void Command4_Click();
  void Pego1_MouseMove();

  // Buttons of the control column.
  virtual bool page_check();  // live page 0 written and read back; shows why it failed
  void Command1_Click(int index);
  void CurtButton2_Click();
  void log_xls();
  void clear_log();  // "清除": every sheet of the log from row 2, `log_row` back to 1
  bool patrol_on() const;  // caption "停止": patrol running or blocked

 signals:
  void run_ended();  // the process is to end now

 protected:
  void resizeEvent(QResizeEvent* ev) override;
  bool may_close() override { return unloading(); }  // the window offers no close command
  void show_block(const LiveBlock& block, const std::vector<double>& values, const QDateTime& now);
  void append_trend_point(const QDateTime& now);

  ReadingOrder reading_order;

 private:
  void build_bar();
  void build_grids();
  void build_chart_overlays();
  void build_control_column();
  void load_design_books();
  void wire_panel();

  void select_item(int index, int pos);  // selection made by the program, with its click
  int port_position() const;
  void set_reading_buttons(bool enabled);
  void set_link_choice(bool enabled);
  void close_socket();
  void take_para_values();
  void take_defaults();

  void wire_reading();
  void wire_commands();
  int visible_points() const;
  void advance_log_row();  // up to the log's last row, which every reading after overwrites
  void patrol_start();
  void patrol_stop();
  void single_reading();
  void open_window(MeterWindow& w);  // the record or harmonics window, modal where the model says
  bool window_taken(int index);  // the press of a window's button may go on now
  // korvin: the port stays open through an operation; these are its set-up and closing points.
  void set_up_port();
  void close_port();

  bool reading_ = false;    // between the first and the last block of a reading
  bool trend_due_ = false;  // a point appended: the chart is rebuilt when the views take it in
  bool clear_due_ = false;  // a clear held back until the reading is over
};

}  // namespace meter
