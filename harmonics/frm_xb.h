#pragma once
// The harmonics window: one fetch of the harmonic and waveform blocks into the grid and the two
// charts, the charts' set-up and display options, and the export. Its jobs live in separate
// files: layout (frm_xb.cpp), fetch (frm_xb_fetch.cpp), charts and grid handlers
// (frm_xb_charts.cpp), export and exit (frm_xb_export.cpp).
#include <QString>
#include <array>
#include <cstdint>

#include "harmonics/xb_model.h"
#include "widgets/meter_window.h"
#include "widgets/one_window.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace meter {

class F1Book;
class Pego;
struct XbTexts;

class frm_xb : public MeterWindow, public OneWindow<frm_xb> {
  Q_OBJECT
 public:
  // The program's own window where its steps differ (`HarmonicsInfo::make`), else the shared one.
  static frm_xb& load(const Model& model);

  const HarmonicsInfo& info() const { return model().xb; }
  const XbModel& xb() const { return *info().fetch; }

  // Controls, named and indexed as in the window design.
  QPushButton* Command1 = nullptr;  // "召测数据"
  QPushButton* Command2 = nullptr;  // "退出"
  QPushButton* Command3 = nullptr;  // "保存为Excel"
  QPushButton* Command4 = nullptr;  // "恢复100%"
  F1Book* F1Book1 = nullptr;
  QProgressBar* PBar1 = nullptr;
  QWidget* Picture1 = nullptr;
  std::array<QLabel*, 2> Label1{};
  std::array<QLabel*, 2> Label2{};
  std::array<QRadioButton*, 2> Option1{};
  std::array<Pego*, 2> VtChart1{};  // 0 waveform, 1 harmonic bars

  QString op_title;
  // The grid's active sheet as the last press on the grid saw it; kept across openings.
  inline static uint8_t book_last = 0;

  void Form_Load();
  virtual void chart_init();
  virtual void re_chart();

  // "召测数据": one fetch, as one operation of this window; refused while the link is busy.
  void Command1_Click();
  void Option1_Click(int index);
  void Command4_Click();
  void F1Book1_MouseMove();
  void F1Book1_MouseDown();
  void Command3_Click();  // export `xb_xls`
  void Command2_Click();

 protected:
  explicit frm_xb(const Model& model);

  // The fetch from the page word to the last page word; runs inside the operation.
  void fetch();
  // Page word 80000000 hex and the page check; false once it has said why.
  bool lock_page();
  // One phase into sheet `sheet` and the charts; false ends the fetch through the error tail.
  virtual bool call_xb(int sheet);
  // Standard, the eight values and both harmonic blocks of a phase into its sheet, and into
  // `bars` unless null. `tell`: a failed read is shown (at once, or by the error tail).
  bool fetch_harmonics(int sheet, Pego* bars, bool tell);
  // Coefficients, zero points and the sample blocks of a phase into its sheet, and into `wave`
  // unless null.
  bool fetch_wave(int sheet, Pego* wave);
  void fetch_done();
  // Every end but success: cannot fail, writes the last page word once, frees "退出".
  void error_tail();
  void step_bar(int by);
  void put(int sheet, const XbTexts& t, Pego* chart);

  QString tail_text_;  // what the error tail shows: a failure that has no message of its own

 private:
  friend class OneWindow<frm_xb>;
  void build_panel();
  void build_form();
  void wire();
};

}  // namespace meter
