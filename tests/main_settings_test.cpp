// Start-up and exit of the main window: para.vts, defaults, the model differences, the unload.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

#include "apps/korvin/tables.h"
#include "apps/tessra/tables.h"
#include "apps/velmar/tables.h"
#include "harmonics/frm_xb.h"
#include "main/app_main.h"
#include "main/frm_main.h"
#include "core/globals.h"
#include "core/program_folder.h"
#include "main/frm_press.h"
#include "main/para_book.h"
#include "main/ports.h"
#include "main/term_signal.h"
#include "records/frm_data.h"
#include "widgets/dialogs/script_seam.h"
#include "widgets/chart/pego.h"
#include "widgets/draw/geometry.h"
#include "widgets/grid/f1book.h"
#include "widgets/loaded_windows.h"

using namespace meter;

namespace {

const QString kDocuments = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

// Each test gets a fresh temporary directory holding a program folder "prog", which is created
// here, and a config folder "config", which is not. It also gets a fixed list of two serial ports
// and a script seam that records message boxes instead of showing them. The shared globals are
// reset, so nothing is carried over from an earlier test.
class MainSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    program_ = dir_.filePath("prog");
    config_ = dir_.filePath("config");
    QDir().mkpath(program_);
    set_program_folder(program_);
    para::set_config_folder(config_);
    qunsetenv("METER_PORTS");
    // The enumerator lists /dev/ttyS1 before /dev/ttyS0, yet the first test expects port 1 to show
    // as "COM1 (/dev/ttyS0)". The combo's order therefore does not follow the enumerator's order
    // as given.
    set_port_enumerator([] { return QStringList{"/dev/ttyS1", "/dev/ttyS0"}; });
    seam_ = &ScriptSeam::install();
    // Row 21 starts at 0 here, but after the first start it is expected to be 1. This proves that
    // Form_Load overwrites it rather than leaving the earlier value in place.
    MeterLink::instance().com_set = {1, 0, 9600, 0, 0, 0};
    // xls_path and yb_title are process-wide globals. Clearing them keeps one test's export folder
    // or title out of the next test's saved file.
    xls_path.clear();
    yb_title.clear();
  }
  // Puts the globals back, so the later tests that use no fixture do not see folders that
  // QTemporaryDir deletes along with the fixture.
  void TearDown() override {
    set_program_folder(QString());
    para::set_config_folder(QString());
    set_port_enumerator({});
  }

  // The model is chosen at construction, and Form_Load then reads para.vts and fills the combos.
  // The caller owns the window, and destroying it ends that start.
  std::unique_ptr<frm_main> start(const Model& model = kVelmar) {
    auto w = std::make_unique<frm_main>(model);
    w->Form_Load();
    return w;
  }

  // A para.vts in the program folder with these texts in sheet 1, column 1.
  void store(const std::map<int, QString>& rows, const QString& folder = QString()) {
    Workbook book;
    for (const auto& [row, text] : rows) book.set_cell(1, row, 1, text);
    // Writing always replaces any para.vts already in the folder, including one written by an
    // earlier exit.
    ASSERT_TRUE(book.write_vts(QDir(folder.isEmpty() ? program_ : folder).filePath("para.vts")));
  }

  // Uses EXPECT, because a gtest ASSERT cannot appear in a function that returns a value. A failed
  // read returns an empty workbook, whose cells read as "".
  Workbook saved(const QString& folder = QString()) {
    Workbook book;
    EXPECT_TRUE(book.read_vts(QDir(folder.isEmpty() ? program_ : folder).filePath("para.vts")));
    return book;
  }

  QTemporaryDir dir_;
  QString program_, config_;
  ScriptSeam* seam_ = nullptr;
};

// Sheet 1, column 1 holds the title in row 10, the slave address in row 20, the port position in
// row 21, the baud rate in row 22 and the export folder in row 30. With no file, the port is COM1,
// so com_set[1] is 1 while row 21 saves its combo index, 0.
TEST_F(MainSettings, FirstStartTakesDefaultsAndExitWritesTheFile) {
  auto w = start();
  const auto& cs = MeterLink::instance().com_set;
  EXPECT_EQ(cs[0], 1);
  EXPECT_EQ(cs[1], 1);
  EXPECT_EQ(cs[2], 9600);
  EXPECT_EQ(w->Combo1[1]->currentText(), "COM1 (/dev/ttyS0)");
  EXPECT_EQ(xls_path, kDocuments);
  EXPECT_EQ(w->windowTitle(), "");
  EXPECT_EQ(w->log_row, 1);
  EXPECT_TRUE(seam_->asked().empty()) << "no box at 96 dpi";
  // Loading alone never creates para.vts; only the unload writes it.
  EXPECT_FALSE(QFile::exists(QDir(program_).filePath("para.vts")));

  w->Form_QueryUnload();
  const Workbook b = saved();
  EXPECT_EQ(b.cell(1, 10, 1), "");
  EXPECT_EQ(b.cell(1, 20, 1), "1");
  EXPECT_EQ(b.cell(1, 21, 1), "0");
  EXPECT_EQ(b.cell(1, 22, 1), "9600");
  EXPECT_EQ(b.cell(1, 30, 1), kDocuments);
}

// Traced cases follow. "3.5" loads as 4, but "2.5" loads as 2. "3abc" keeps its leading 3, and ""
// gives 0. A stored position of "-1" selects index 0, which is COM1. Position "5" with only two
// ports selects nothing (index -1), while com_set[1] becomes 5. An empty or zero baud rate falls
// back to 9600.
TEST_F(MainSettings, StoredSettingsAreLoaded) {
  struct Case {
    QString slave, port_pos, baud;
    int want_slave, want_index, want_port;
    QString want_baud_text;
    QString saved_pos;  // row 21 at the next exit
  } cases[] = {
      {"2", "1", "19200", 2, 1, 2, "19200", "1"},
      {"1", "-1", "9600", 1, 0, 1, "9600", "0"},   // no port at the last exit: the first one
      {"1", "0", "", 1, 0, 1, "9600", "0"},        // empty baud rate
      {"1", "0", "0", 1, 0, 1, "9600", "0"},
      {"2.5", "0", "9600", 2, 0, 1, "9600", "0"},  // half to even
      {"3.5", "0", "9600", 4, 0, 1, "9600", "0"},
      {"3abc", "0", "9600", 3, 0, 1, "9600", "0"},
      {"", "0", "9600", 0, 0, 1, "9600", "0"},
      {"1", "5", "9600", 1, -1, 5, "9600", "-1"},  // fewer ports than stored: none selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(("row 20 " + c.slave + ", row 21 " + c.port_pos + ", row 22 " + c.baud).toStdString());
    store({{20, c.slave}, {21, c.port_pos}, {22, c.baud}, {30, "/data/exports"}});
    auto w = start();
    const auto& cs = MeterLink::instance().com_set;
    EXPECT_EQ(cs[0], c.want_slave);
    EXPECT_EQ(w->Combo1[0]->currentText(), QString::number(c.want_slave));
    EXPECT_EQ(w->Combo1[1]->currentIndex(), c.want_index);
    EXPECT_EQ(cs[1], c.want_port);
    EXPECT_EQ(cs[2], c.want_baud_text.toInt());
    EXPECT_EQ(w->Combo1[2]->currentText(), c.want_baud_text);
    EXPECT_EQ(xls_path, "/data/exports");
    w->Form_QueryUnload();
    // Row 21 is written back from the combo's index, so a case with no port selected saves "-1".
    EXPECT_EQ(saved().cell(1, 21, 1), c.saved_pos);
  }
}

// Only the title and rows 20 to 22 are expected to change on exit. Other rows, other columns and
// other sheets must come back exactly as stored.
TEST_F(MainSettings, EverythingElseInTheFileSurvivesTheExit) {
  Workbook book;
  book.set_cell(1, 10, 1, "old title");
  book.set_cell(1, 20, 1, "3");
  book.set_cell(1, 23, 1, "17");
  book.set_cell(1, 24, 1, "-4");
  book.set_cell(1, 25, 1, "text kept");
  book.set_cell(1, 21, 2, "B相");
  const int s2 = book.add_sheet("电压谐波");
  book.set_cell(s2, 3, 4, "kept too");
  ASSERT_TRUE(book.write_vts(QDir(program_).filePath("para.vts")));

  auto w = start();
  const auto& cs = MeterLink::instance().com_set;
  EXPECT_EQ(cs[3], 17);
  EXPECT_EQ(cs[4], -4);
  // Row 25 holds text that is not a number, so com_set[5] reads as 0.
  EXPECT_EQ(cs[5], 0);
  // Row 23 is still expected to be "17" afterwards, so com_set[3] is read at start but never
  // saved.
  MeterLink::instance().com_set[3] = 99;  // not written back
  w->Form_QueryUnload();

  const Workbook b = saved();
  // The title row is overwritten from yb_title, which SetUp cleared, so it becomes empty.
  EXPECT_EQ(b.cell(1, 10, 1), "") << "the title row holds yb_title";
  EXPECT_EQ(b.cell(1, 20, 1), "3");
  EXPECT_EQ(b.cell(1, 23, 1), "17");
  EXPECT_EQ(b.cell(1, 24, 1), "-4");
  EXPECT_EQ(b.cell(1, 25, 1), "text kept");
  EXPECT_EQ(b.cell(1, 21, 2), "B相");
  ASSERT_EQ(b.sheet_count(), 2);
  EXPECT_EQ(b.sheet(2).name, "电压谐波");
  EXPECT_EQ(b.cell(2, 3, 4), "kept too");
}

// When para.vts cannot be parsed, the start falls back to the defaults. The exit then replaces the
// bad file with a readable workbook.
TEST_F(MainSettings, UnreadableFileLeavesTheDefaults) {
  QFile f(QDir(program_).filePath("para.vts"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a workbook");
  f.close();

  auto w = start();
  const auto& cs = MeterLink::instance().com_set;
  EXPECT_EQ(cs[0], 1);
  EXPECT_EQ(cs[1], 1);
  EXPECT_EQ(cs[2], 9600);
  EXPECT_EQ(xls_path, kDocuments);
  w->Form_QueryUnload();
  EXPECT_EQ(saved().cell(1, 20, 1), "1");
}

TEST_F(MainSettings, WriteProtectedProgramFolderKeepsTheFileInTheConfigFolder) {
  // Root writes through file modes, so there the folder is made unusable by lying under a file.
  const bool root = ::geteuid() == 0;
  QString locked = program_;
  if (root) {
    QFile blocker(dir_.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    locked = dir_.filePath("blocker/prog");
  } else {
    store({{20, "2"}, {23, "77"}});
    ASSERT_TRUE(QFile::setPermissions(program_, QFile::ReadOwner | QFile::ExeOwner));
  }
  set_program_folder(locked);

  auto w = start();
  // The global and the baud combo are both set to 19200 before the exit.
  MeterLink::instance().com_set[2] = 19200;
  w->Combo1[2]->setEditText("19200");
  w->Form_QueryUnload();
  w.reset();
  ASSERT_TRUE(QFile::exists(QDir(config_).filePath("para.vts")));
  const Workbook fallback = saved(config_);
  EXPECT_EQ(fallback.cell(1, 22, 1), "19200");
  if (!root) {
    // The fallback file carries rows 20 and 23 from the protected file. The exit therefore starts
    // from the file it read and changes only its own rows.
    EXPECT_EQ(fallback.cell(1, 20, 1), "2");
    EXPECT_EQ(fallback.cell(1, 23, 1), "77");
    EXPECT_EQ(saved(program_).cell(1, 22, 1), "") << "the protected file is untouched";
  }

  // The next start reads the fallback first.
  w = start();
  EXPECT_EQ(MeterLink::instance().com_set[2], 19200);

  // Once the program folder takes the file again, the fallback copy goes.
  if (!root) ASSERT_TRUE(QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  set_program_folder(program_);
  w->Form_QueryUnload();
  EXPECT_EQ(saved(program_).cell(1, 22, 1), "19200");
  EXPECT_FALSE(QFile::exists(QDir(config_).filePath("para.vts")));
}

// end_program marks the window as unloading, closes the record window and writes para.vts once.
TEST_F(MainSettings, UnloadRunsOnceAndEndsTheOtherWindows) {
  auto w = start();
  frm_data& other = frm_data::get(w->model());
  other.show();
  w->end_program();
  EXPECT_TRUE(w->unloading());
  EXPECT_EQ(frm_data::loaded(), nullptr);
  EXPECT_EQ(saved().cell(1, 20, 1), "1");

  // A second request (SIGTERM, the session's end) during or after the unload does nothing.
  MeterLink::instance().com_set[0] = 5;
  w->Form_QueryUnload();
  w->end_program();
  EXPECT_EQ(saved().cell(1, 20, 1), "1");
}

// Before Form_QueryUnload, a close request is refused and the window has no close button. After
// the unload, the same close() succeeds.
TEST_F(MainSettings, CloseRequestIsIgnoredUntilTheUnload) {
  auto w = start();
  w->show();
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
  w->Form_QueryUnload();
  EXPECT_TRUE(w->close());
}

// These windows are only constructed, with no Form_Load and no para.vts. The combos therefore show
// the values set in the constructor: "1", "1" and "9600" for Velmar and empty for Korvin.
// Positions are given in twips, and only Tessra has no Timer3.
TEST_F(MainSettings, ModelDifferences) {
  frm_main velmar(kVelmar), korvin(kKorvin), tessra(kTessra);
  EXPECT_TRUE(velmar.Check1->isChecked());
  EXPECT_FALSE(korvin.Check1->isChecked());
  EXPECT_FALSE(velmar.F1Book1[2]->isVisibleTo(&velmar));
  EXPECT_TRUE(korvin.F1Book1[2]->isVisibleTo(&korvin));
  EXPECT_EQ(korvin.F1Book1[2]->geometry(), twips_rect(4620, 4020, 6015, 3015));
  EXPECT_EQ(velmar.F1Book1[0]->geometry(), twips_rect(0, 360, 13035, 3075));
  EXPECT_EQ(korvin.F1Book1[0]->geometry(), twips_rect(0, 360, 13035, 3225));
  EXPECT_EQ(korvin.F1Book1[1]->geometry().top(), twips(3540));
  EXPECT_EQ(korvin.Pego1->geometry().top(), twips(7620));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(velmar.Combo1[i]->currentText(), i == 2 ? "9600" : "1");
    EXPECT_EQ(korvin.Combo1[i]->currentText(), "");
  }
  EXPECT_EQ(velmar.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_TRUE(korvin.windowFlags() & Qt::WindowMinMaxButtonsHint);
  EXPECT_NE(velmar.Timer3, nullptr);
  EXPECT_NE(korvin.Timer3, nullptr);
  EXPECT_EQ(tessra.Timer3, nullptr);
}

TEST_F(MainSettings, ReadingsGridZoomFollowsItsHeight) {
  // grid_zoom is the height as a percent of the divisor. For example, 3075 × 100 / 3100 = 99.2,
  // which gives 99.
  EXPECT_EQ(frm_main::grid_zoom(3100, 3100), 100);
  EXPECT_EQ(frm_main::grid_zoom(6200, 3100), 200);
  EXPECT_EQ(frm_main::grid_zoom(3225, 3225), 100);
  EXPECT_EQ(frm_main::grid_zoom(3075, 3100), 99);

  for (const Model* m : {&kVelmar, &kKorvin}) {
    auto w = start(*m);
    w->show();
    w->resize(w->width() * 2, w->height() * 2);
    const int h = w->F1Book1[0]->height_twips();
    // After the window size is doubled, the grid must be within 30 twips of twice its design
    // height.
    EXPECT_GT(h, 2 * m->main.form.readings.h - 30) << "the grid grows with the window";
    EXPECT_EQ(w->F1Book1[0]->ZoomPercent(), frm_main::grid_zoom(h, m->main.form.zoom_divisor));
  }
}

// The design workbooks are already loaded by the constructor, before any Form_Load. Texts are
// compared exactly, including the trailing newline in one header cell.
TEST_F(MainSettings, DesignWorkbooksAreLoaded) {
  frm_main w(kVelmar);
  EXPECT_EQ(w.F1Book1[0]->CellText(2, 2), "电压(V):");
  EXPECT_EQ(w.F1Book1[0]->CellText(8, 8), "积分时间:");
  EXPECT_EQ(w.F1Book1[0]->CellText(19, 6), "Eqh-(前次)");
  EXPECT_EQ(w.F1Book1[1]->book().sheet(1).name, "数据");
  EXPECT_EQ(w.F1Book1[1]->CellText(1, 5), "无功功率(Var)\n");
  EXPECT_EQ(w.F1Book1[1]->CellText(1, 27), "负安时");
}

// Names the windows in the order their closes arrive.
struct CloseLog : QObject {
  std::vector<QString> names;
  void watch(QWidget* w) { w->installEventFilter(this); }
  // Returning false lets each close event go on to its window, so watching a window never changes
  // whether it closes.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Close) names.push_back(o->objectName());
    return false;
  }
};

// loaded_windows lists the windows in load order, and Shutdown closes them in reverse. frm_press
// is still closed although it is hidden, because it is still loaded.
TEST_F(MainSettings, ShutdownUnloadsTheLastLoadedFirst) {
  auto w = start();
  CloseLog log;
  frm_data& data = frm_data::get(w->model());
  data.show();
  frm_press::get().show_status("召测静态参数:失败!");
  frm_press::loaded()->hide();  // loaded, not shown
  frm_xb& xb = frm_xb::get(w->model());
  for (QWidget* window : std::initializer_list<QWidget*>{&data, frm_press::loaded(), &xb}) log.watch(window);
  ASSERT_EQ(loaded_windows(), (QList<QWidget*>{w.get(), &data, frm_press::loaded(), &xb}));

  w->Shutdown(false);
  EXPECT_EQ(log.names, (std::vector<QString>{"frm_xb", "frm_press", "frm_data"}));
  EXPECT_EQ(loaded_windows(), QList<QWidget*>{w.get()}) << "the main window, in its unload step, stays";
}

// Shutdown asks the windows in reverse load order and stops at the first one that stays. In the
// first part, frm_xb was loaded last and refuses while its routine runs, so frm_data is never
// asked.
TEST_F(MainSettings, ShutdownStopsAtTheFirstWindowThatStays) {
  auto w = start();
  CloseLog log;
  // The harmonics window refuses a close under its routine; the record window loaded before it
  // is not asked.
  frm_data& data = frm_data::get(w->model());
  frm_xb& xb = frm_xb::get(w->model());
  log.watch(&data);
  log.watch(&xb);
  EXPECT_TRUE(xb.run_operation([&] { w->Shutdown(false); }));
  EXPECT_EQ(log.names, std::vector<QString>{"frm_xb"});
  EXPECT_EQ(frm_xb::loaded(), &xb) << "still loaded after its routine";
  EXPECT_EQ(frm_data::loaded(), &data);

  // The record window, loaded last, abandons its routine's wait and goes once it has returned.
  xb.close();
  data.close();
  // Here the order is swapped: frm_data is loaded last, so it is asked first.
  frm_xb& xb2 = frm_xb::get(w->model());
  frm_data& data2 = frm_data::get(w->model());
  log.names.clear();
  log.watch(&xb2);
  log.watch(&data2);
  const QPointer<frm_data> alive(&data2);
  std::vector<QString> in_routine;
  bool loaded_in_routine = false;
  // Inside the routine, frm_data is marked as closing but stays loaded, and the shutdown does not
  // go on to frm_xb. After the routine returns, frm_data is unloaded without being deleted, as the
  // QPointer shows.
  EXPECT_TRUE(data2.run_operation([&] {
    w->Shutdown(false);
    in_routine = log.names;
    loaded_in_routine = frm_data::loaded() == &data2 && data2.closing();
  }));
  EXPECT_EQ(in_routine, std::vector<QString>{"frm_data"}) << "the unloading stopped there";
  EXPECT_TRUE(loaded_in_routine) << "not unloaded under its routine";
  EXPECT_TRUE(alive);
  EXPECT_EQ(frm_data::loaded(), nullptr) << "gone once its routine returned";
  EXPECT_EQ(frm_xb::loaded(), &xb2);
  xb2.close();
}

// Runs in a child process whose screen has 120 dpi (see LargeFontsWarnBeforeTheWindow).
TEST_F(MainSettings, DISABLED_LargeFontChild) {
  EXPECT_TRUE(frm_main::gbl_GetFontRes());
  auto w = start();
  ASSERT_EQ(seam_->asked().size(), 1u);
  EXPECT_EQ(seam_->asked()[0].text, "请将显示设置为小字体(96dpi)!,避免显示不正确！");
  EXPECT_FALSE(w->isVisible());
}

TEST_F(MainSettings, LargeFontsWarnBeforeTheWindow) {
  EXPECT_FALSE(frm_main::gbl_GetFontRes()) << "the test screen has 96 dpi";
  QFile cfg(dir_.filePath("screen.json"));
  ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
  // The offscreen platform reads this screen description, so the child process sees 120 logical
  // dpi against a base of 96.
  cfg.write(R"({"screens": [{"name": "big", "x": 0, "y": 0, "width": 1280, "height": 1024,
                "logicalDpi": 120, "logicalBaseDpi": 96, "dpr": 1}]})");
  cfg.close();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + cfg.fileName());
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=MainSettings.DISABLED_LargeFontChild", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(child.waitForFinished(60000));
  // An exit code of 0 means every test in the child passed. On failure, the child's output is
  // printed.
  EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

TEST(SingleInstance, SecondStartIsRefusedUntilTheFirstEnds) {
  // The process id in the name keeps test runs that happen at the same time from sharing one lock.
  const QString name = QStringLiteral("meter_test_%1").arg(QCoreApplication::applicationPid());
  auto first = single_instance(name);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(single_instance(name), nullptr);
  first.reset();
  // After the first holder is released, a new start is accepted again.
  EXPECT_NE(single_instance(name), nullptr);
}

TEST(TermSignal, ArrivesAsAQtSignal) {
  TermSignal term;
  QSignalSpy spy(&term, &TermSignal::received);
  ::kill(::getpid(), SIGTERM);
  // The process survives the SIGTERM only because TermSignal handles it while alive. spy.wait runs
  // the event loop for up to 2000 ms until the received signal arrives.
  EXPECT_TRUE(spy.wait(2000));
}

}  // namespace
