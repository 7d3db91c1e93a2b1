#pragma once
// What the main-window benches share: the window's thread's processor time, and a program
// folder and port list that lead the window to the simulated meter.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <sys/resource.h>

#include "core/program_folder.h"
#include "main/para_book.h"
#include "main/ports.h"
#include "sim/meter_sim.h"
#include "widgets/dialogs/script_seam.h"

namespace bench {

inline double thread_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);  // the window's thread: the simulator runs beside it
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The settings files in `dir`, boxes answered by the script seam, the simulator's pty the only port.
inline void use_simulated_meter(const QTemporaryDir& dir, const sim::MeterSim& meter) {
  meter::set_program_folder(dir.path());
  meter::para::set_config_folder(dir.filePath("config"));
  meter::ScriptSeam::install();
  meter::set_port_enumerator([] { return QStringList(); });
  qputenv("METER_PORTS", QFile::encodeName(meter.link_path()));
}

// Counts a window's repaint passes and the paint events of its widgets in them.
class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintCount() override { qApp->removeEventFilter(this); }
  int passes = 0;
  int paints = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::UpdateRequest && o == window_) ++passes;
    if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window_)
      ++paints;
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace bench
