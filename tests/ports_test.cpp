// The serial-port list and the link settings taken from the panel's combo boxes.
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "apps/velmar/tables.h"
#include "core/program_folder.h"
#include "main/frm_main.h"
#include "main/para_book.h"
#include "main/ports.h"
#include "sim/meter_sim.h"
#include "tests/support/combo_view.h"
#include "widgets/dialogs/script_seam.h"

using namespace meter;
using testsupport::first_shown;
using testsupport::pick;

namespace {

// Each test gets a fresh temporary program folder with a config folder inside it, no METER_PORTS
// list and link settings reset to port 1, so every test starts from the same state.
class Ports : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptSeam::install();
    ASSERT_TRUE(dir_.isValid());
    set_program_folder(dir_.path());
    para::set_config_folder(dir_.filePath("config"));
    qunsetenv("METER_PORTS");
    // The tests below read slot 1 as the chosen port number, slot 2 as the baud rate and slot 0 as
    // another typed value. Starting with port 1 lets each test see exactly what a choice changes.
    MeterLink::instance().com_set = {1, 0, 9600, 0, 0, 0};
  }
  void TearDown() override {
    // Undoes SetUp and clears the fake device list, so one test's machine and folders do not carry
    // over into the next.
    set_port_enumerator({});
    qunsetenv("METER_PORTS");
    set_program_folder(QString());
    para::set_config_folder(QString());
  }
  // Replaces the port enumerator with one that returns exactly these device paths. The list is
  // captured by value, so it outlives this call.
  void machine(const QStringList& devices) {
    set_port_enumerator([devices] { return devices; });
  }
  // Form_Load is what fills the port list and selects the stored port. The tests check the
  // selection right after this call.
  std::unique_ptr<frm_main> start() {
    auto w = std::make_unique<frm_main>(kVelmar);
    w->Form_Load();
    return w;
  }
  // Setting the index alone stores nothing. Combo1_Click copies the current entry into the link
  // settings, as a user's pick does.
  void choose(frm_main& w, int index, int item) {
    w.Combo1[index]->setCurrentIndex(item);
    w.Combo1_Click(index);
  }

  QTemporaryDir dir_;
};

// METER_PORTS is colon-separated, and its paths come first in the order given. The machine's
// devices follow, sorted, and /tmp/meter-a appears only once. Numbering runs COM1..COM4, and each
// returned entry ends with a comma. port_device maps a number back to its path, and 5 is past the
// list, so it gives an empty string.
TEST_F(Ports, MeterPortsFirstThenTheMachinesSorted) {
  qputenv("METER_PORTS", "/tmp/meter-a:/tmp/meter-b");
  machine({"/dev/ttyUSB0", "/dev/ttyS0", "/tmp/meter-a"});
  QComboBox combo;
  EXPECT_EQ(GetAllPort(&combo),
            "COM1 (/tmp/meter-a),COM2 (/tmp/meter-b),COM3 (/dev/ttyS0),COM4 (/dev/ttyUSB0),");
  ASSERT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.itemText(2), "COM3 (/dev/ttyS0)");
  EXPECT_EQ(combo.currentIndex(), -1) << "filling selects nothing";
  EXPECT_EQ(MeterLink::instance().port_device(2), "/tmp/meter-b");
  EXPECT_EQ(MeterLink::instance().port_device(4), "/dev/ttyUSB0");
  EXPECT_EQ(MeterLink::instance().port_device(5), "");
}

// Digits are read from the fourth character up to the first non-digit, so "COM10 (/dev/ttyS9)"
// gives 10. Text without those digits gives nullopt: a bare "4", an empty string, "COMx" and
// "COM".
TEST_F(Ports, PortNumberFromTheFourthCharacter) {
  const std::pair<QString, std::optional<int32_t>> cases[] = {
      {"COM3", 3}, {"COM10 (/dev/ttyS9)", 10}, {"COM1", 1}, {"4", std::nullopt},
      {"", std::nullopt}, {"COMx", std::nullopt}, {"COM", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(port_number(text), want) << text.toStdString();
}

TEST_F(Ports, ChoosingAnEntrySetsItsPortNumber) {
  QStringList devices;
  // The zero-padding keeps sorted order equal to creation order, and twelve devices give two-digit
  // COM numbers from COM10 on.
  for (int i = 0; i < 12; ++i) devices << QStringLiteral("/dev/ttyX%1").arg(i, 2, 10, QLatin1Char('0'));
  machine(devices);
  auto w = start();
  EXPECT_EQ(MeterLink::instance().com_set[1], 1);
  // Item 9 is the tenth entry, "COM10 (/dev/ttyX09)". Its number is parsed from the text as 10,
  // including both digits.
  choose(*w, 1, 9);
  EXPECT_EQ(w->Combo1[1]->currentText(), "COM10 (/dev/ttyX09)");
  EXPECT_EQ(MeterLink::instance().com_set[1], 10);
  EXPECT_EQ(MeterLink::instance().port_device(10), "/dev/ttyX09");
}

// With no ports, the list keeps its design items and GetAllPort returns an empty string.
// GetSerialPort still returns one empty name. A choice then falls back to position plus one: item
// 3 becomes port 4.
TEST_F(Ports, WithoutPortsTheDesignItemsStay) {
  machine({});
  QComboBox combo;
  combo.addItems({"1", "2", "3", "4", "5", "6"});
  EXPECT_EQ(GetAllPort(&combo), "");
  EXPECT_EQ(combo.count(), 6);
  EXPECT_EQ(GetSerialPort(), QStringList{QString()});

  auto w = start();
  EXPECT_EQ(MeterLink::instance().com_set[1], 1) << "position 0 gives port 1";
  choose(*w, 1, 3);
  EXPECT_EQ(MeterLink::instance().com_set[1], 4);
}

// Entries wider than the list's field show "COMn (", from their first character: once the list
// is filled and the stored port chosen, after a pick (also of the entry shown) and when the focus
// leaves the list.
TEST_F(Ports, PortListShowsItsTextFromTheStart) {
  machine({"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9K1B2C3-if00-port0",
           "/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0"});
  auto w = start();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  QComboBox& list = *w->Combo1[1];
  QLineEdit& edit = *list.lineEdit();
  auto expect_start = [&](const char* when, const QString& entry) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(edit.text().startsWith(entry)) << edit.text().toStdString();
    EXPECT_GT(edit.fontMetrics().horizontalAdvance(edit.text()), edit.width()) << "wider than the field";
    EXPECT_EQ(edit.cursorPosition(), 0);
    EXPECT_EQ(first_shown(edit), 0);
  };
  expect_start("filled", "COM1 (");
  ASSERT_NO_FATAL_FAILURE(pick(list, 1));
  expect_start("picked", "COM2 (");
  ASSERT_NO_FATAL_FAILURE(pick(list, 1));
  expect_start("the entry shown picked again", "COM2 (");

  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  list.setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list.hasFocus(); }, 2000));
  QTest::keyClick(&edit, Qt::Key_End);
  ASSERT_GT(first_shown(edit), 0) << "the end in view while the user is in the field";
  w->Text3->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !list.hasFocus(); }, 2000));
  expect_start("the focus left", "COM2 (");
  EXPECT_EQ(MeterLink::instance().com_set[1], 2);
}

TEST_F(Ports, TypedValuesAreStoredWhenTheFocusLeaves) {
  machine({"/dev/ttyS0"});
  auto w = start();
  w->Combo1[0]->setEditText("9");
  emit w->Combo1[0]->lineEdit()->editingFinished();
  EXPECT_EQ(MeterLink::instance().com_set[0], 9);
  w->Combo1[2]->setEditText("4800");
  emit w->Combo1[2]->lineEdit()->editingFinished();
  EXPECT_EQ(MeterLink::instance().com_set[2], 4800);
  EXPECT_EQ(MeterLink::instance().settings_string(), "4800,n,8,1");
  EXPECT_EQ(MeterLink::instance().com_set[1], 1) << "the port stays";
}

TEST_F(Ports, TypedBaudRateIsUsedByTheNextSerialTransaction) {
  sim::MeterSim meter{sim::Options{}};
  QString error;
  ASSERT_TRUE(meter.start(&error)) << error.toStdString();
  qputenv("METER_PORTS", meter.link_path().toLocal8Bit());
  machine({});
  auto w = start();
  ASSERT_EQ(w->Combo1[1]->currentText(), "COM1 (" + meter.link_path() + ")");
  w->Combo1[2]->setEditText("4800");
  w->Combo1_Validate(2);
  const TxResult r = w->TX(0x1000, tp_int16, 2);
  EXPECT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(MeterLink::instance().wire_settings(), "4800,n,8,1");
  meter.stop();
}

}  // namespace
