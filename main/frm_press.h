#pragma once
// The busy dialog of a live reading: loaded and shown by the first status text, closed by
// "确定" or one second after the reading's result.
#include <QHash>
#include <QString>
#include <QWidget>

#include "widgets/one_window.h"

class QLabel;
class QPushButton;
class QTimer;

namespace meter {

class bkCProg;

// get() loads the dialog (centred, top-most, shown) when it is not loaded; loaded() is the
// dialog when it is loaded, else null.
class frm_press : public QWidget, public OneWindow<frm_press> {
  Q_OBJECT
 public:
  static void unload();
  // tessra_modbus gives the dialog a taskbar button; takes effect at the next load.
  static void set_taskbar(bool on);

  // Status text `Label2`; a hidden dialog stays hidden. The design is one line high: a text of
  // more lines (a failure with its description) makes the message panel and the dialog taller,
  // "确定" below it, and the next one-line text brings back the design size.
  void show_status(const QString& text);
  QString status() const;
  // A reading's result: its text, "确定" available and the close timer started.
  void show_result(const QString& text);
  // Starts the close timer; one already running keeps its time.
  void arm_close();

  void win_init();
  // Top-left corner of the dialog centred on a screen.
  static QPoint centre_on(const QRect& screen);
  void Command1_Click();
  void Timer1_Timer();

  QWidget* client = nullptr;    // the inner area, inside the one-pixel border
  QWidget* Picture2 = nullptr;  // message panel, over the dial panel once loaded
  QLabel* Label2 = nullptr;     // status text
  QPushButton* Command1 = nullptr;
  QWidget* Picture1 = nullptr;  // dial panel
  QLabel* Label1 = nullptr;
  bkCProg* bkCProg1 = nullptr;  // the dial, under the message panel
  QTimer* Timer1 = nullptr;     // close timer

 protected:
  void closeEvent(QCloseEvent* ev) override;  // unloads, as the program's exit does

 private:
  friend class OneWindow<frm_press>;
  frm_press();
  void Form_Load();
  void fit_status();  // the dialog's height to the status text's lines

  int grown_ = 0;  // pixels added below the design size
  QHash<QString, int> wrapped_;  // status texts' heights at wrapped_width_
  int wrapped_width_ = -1;
};

}  // namespace meter
